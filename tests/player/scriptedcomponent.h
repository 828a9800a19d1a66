// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/audiocomponent.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace orvalen::test {

// An AudioComponent that records every call and plays nothing. The test
// delivers positions (one by one, or as playback advancing unit by unit from
// the held position) and the end of the file. Stop raises PlaybackEnded
// inside the call while playing or paused, as the real component does.
class ScriptedComponent : public AudioComponent {
    Q_OBJECT
public:
    enum class Mode { Closed, Stopped, Playing, Paused };

    // "Open 365.sec", "Play", "Pause", "Seek 120", "Stop", "Close"; files by name only.
    QStringList calls;
    Mode mode = Mode::Closed;
    QString openPath;
    std::int32_t held = 0;

    QSet<QString> failOpen; // paths whose Open fails (besides missing files)
    bool failSeek = false;
    QHash<QString, std::int32_t> length; // file length in units; 100000 when not given
    // Reports the new position from inside Seek while playing, the way a
    // notification may arrive in the middle of a handler's work.
    bool notifyInsideSeek = false;

    bool Open(const QString &path, const QString &options) override;
    bool Play() override;
    bool Pause() override;
    bool Seek(std::int32_t position) override;
    bool Stop() override;
    void Close() override;
    bool isOpen() const override { return mode != Mode::Closed; }
    QString errorString() const override { return m_error; }

    void deliver(std::int32_t position) { Q_EMIT PositionChanged(position); }
    void endOfFile();
    // Gives the open file up as the real component does when a long file's
    // index, read after Open, shows it cannot be played.
    void giveUpFile();
    // Plays on: up to `units` notifications, one per unit from the held
    // position, while the component plays; the end of the file ends it.
    // Returns the positions reported.
    QList<std::int32_t> advance(int units);

    QStringList takeCalls();

private:
    QString m_error;
};

} // namespace orvalen::test
