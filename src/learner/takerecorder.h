// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "learner/takefile.h"
#include "learner/takemonitor.h"

#include <QAudioDevice>
#include <QFuture>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAudioSource;
class QIODevice;

namespace orvalen {

class PulseCapture;
class PulseConnection;

// Records one take of the current sentence from a microphone into memory
// (mono, 16-bit), reporting its level as it goes. It records through the
// sound server, from the source the learner chose or from whatever the
// server's default source is when the take starts; without such a server,
// from the platform's default input. It ends when stop() is
// called, when the learner has stopped speaking, or at the time limit; then
// `finished` hands over the take, or `refused` says why there is none.
// Writing the take to disk is the caller's (on a worker).
class TakeRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinTakeSeconds = 0.2;

    explicit TakeRecorder(QObject *parent = nullptr);
    ~TakeRecorder() override;

    // The time limit: factor × the model's length + extra seconds.
    struct Limit {
        double factor = 2.0;
        double extraSeconds = 2.0;
    };
    static double maxSeconds(double modelSeconds, Limit limit)
    {
        return limit.factor * modelSeconds + limit.extraSeconds;
    }

    // `source`: the sound server's name of the source, "" for its default.
    // `autoStop` ends the take when the learner stops speaking.
    bool start(const QString &source, double maxSeconds, bool autoStop, QString *error);
    void stop();
    bool isRecording() const { return m_recording; }
    // Connects to the sound server on a worker, ahead of the next start(),
    // which then records without waiting for the server's answer.
    void prepare();

    // Milliseconds on a steady clock. The take holds no more than the time
    // it ran for by this clock; a test gives its own, so how long a take is
    // does not hang on how busy the machine is.
    using Clock = std::function<std::int64_t()>;
    void setClock(Clock clock) { m_now = std::move(clock); }
    // What the take holds so far.
    double recordedSeconds() const { return m_take.sampleRate > 0 ? double(m_released) / m_take.sampleRate : 0.0; }

Q_SIGNALS:
    // Several times a second while recording, in dBFS.
    void levelChanged(double peakDb, double rmsDb, bool clipping, bool tooQuiet);
    void finished(const orvalen::TakeAudio &take);
    void refused(const QString &message);

private:
    // Without a sound server: the platform's default input through Qt.
    bool startDevice(const QAudioDevice &input, QString *error);
    void drain();
    // Takes in what the microphone delivered; true when the take should end.
    bool absorb();
    QByteArray readArrived();
    bool captureFailed() const;
    void finish();

    bool m_recording = false;
    std::unique_ptr<PulseCapture> m_pulse;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_pipe = nullptr;
    QTimer m_timer;
    Clock m_now;
    std::int64_t m_startedAt = 0;
    TakeMonitor m_monitor;
    TakeAudio m_take;           // everything the microphone delivered
    std::size_t m_released = 0; // what of it the clock has reached
    bool m_autoStop = true;
    std::optional<QFuture<std::shared_ptr<PulseConnection>>> m_prepared;
};

} // namespace orvalen
