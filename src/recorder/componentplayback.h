// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "recorder/soundplayback.h"

#include <memory>

namespace orvalen {

class AudioPlayer;

// Playback through the audio player component: FFmpeg decodes the file (a
// WAV, or the sound track of an AVI or MPEG file), and the component's output
// plays it: the sound device, or the silent clock where there is none.
class ComponentPlayback : public SoundPlayback {
    Q_OBJECT
public:
    // The component chooses the system's output.
    explicit ComponentPlayback(QObject *parent = nullptr);
    ~ComponentPlayback() override;

    bool open(const QString &path) override;
    void close() override;
    bool play() override;
    void pause() override;
    bool seek(std::int64_t ms) override;

    std::int64_t lengthMs() const override;
    std::int64_t positionMs() const override;
    QString errorString() const override { return m_error; }

private:
    bool check(bool ok);

    std::unique_ptr<AudioPlayer> m_player;
    QString m_path;
    QString m_error;
};

} // namespace orvalen
