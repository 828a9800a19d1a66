// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

namespace orvalen {

// The audio player component as the sentence player sees it: one file at a
// time, positions in the position unit (10 ms of audio).
//
// Play plays on from the held position (the start after Open or Stop). Seek
// while paused or stopped moves the held position. PlaybackEnded comes at the
// end of the file, and synchronously inside Stop while a file is playing or
// paused; never from Pause or Close. Every operation may be called from inside
// a PositionChanged handler; a position from before such a call is never
// delivered after it. A failing operation returns false and leaves
// errorString() set; a failed Open leaves the component closed and usable.
class AudioComponent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool Open(const QString &path, const QString &options) = 0;
    virtual bool Play() = 0;
    virtual bool Pause() = 0;
    virtual bool Seek(std::int32_t position) = 0;
    virtual bool Stop() = 0;
    virtual void Close() = 0;

    // While playing, the audio goes no further than the first position after
    // `position`; when that position has been reported and playback goes on
    // (nobody paused), the limit is lifted. A negative position lifts it. It
    // only keeps a device from receiving audio past a sentence's end.
    virtual void setEndLimit(std::int32_t position) { (void)position; }

    virtual bool isOpen() const = 0;
    virtual QString errorString() const = 0;

Q_SIGNALS:
    void PositionChanged(std::int32_t position);
    void PlaybackEnded();
    // The sound output went away during playback; PlaybackEnded follows
    // (unless a handler of this one started another operation).
    void OutputLost(const QString &why);
};

} // namespace orvalen
