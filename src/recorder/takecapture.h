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

    bool isRunning() const { return source_ != nullptr; }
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

    std::unique_ptr<QAudioSource> source_;
    QIODevice *pipe_ = nullptr;
    QFile file_;
    QTimer drainTimer_;
    int frameBytes_ = 2;
    int sampleRate_ = 0;
    std::int64_t bytes_ = 0;
    QElapsedTimer clock_;
    std::int64_t ranForMs_ = 0; // the running time, once stopped
};

} // namespace orvalen
