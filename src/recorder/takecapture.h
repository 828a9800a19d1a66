// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>

class QAudioSource;
class QIODevice;

namespace orvalen {

// Records from a microphone into a raw file (16-bit PCM, interleaved) and
// hands every piece to the file system as it arrives: the audio is drained
// and flushed several times a second, so a killed program leaves all but the
// last moment of the take on disk.
class TakeCapture : public QObject {
    Q_OBJECT
public:
    explicit TakeCapture(QObject *parent = nullptr);
    ~TakeCapture() override;

    // A null `input` means there is no microphone.
    bool start(const QAudioDevice &input, int sampleRate, int channels, const QString &rawPath, QString *error);
    // Takes what the microphone still holds, then closes the file.
    void stop();

    bool isRunning() const { return m_source != nullptr; }
    // Frames of the take: what arrived, but never more than the time it ran
    // for. Some sources hand over audio ahead of time in large blocks; a
    // take holds only what was recorded while the learner was recording.
    std::int64_t frames() const;

Q_SIGNALS:
    // The take stopped by itself: the microphone went away or the disk is full.
    // What was written so far stays in the file.
    void failed(const QString &message);

private:
    void drain();
    bool writeAvailable();
    void fail(const QString &message);

    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_pipe = nullptr;
    QFile m_file;
    QTimer m_drainTimer;
    int m_frameBytes = 2;
    int m_sampleRate = 0;
    std::int64_t m_bytes = 0;
    QElapsedTimer m_clock;
    std::int64_t m_ranForMs = 0; // the running time, once stopped
};

} // namespace orvalen
