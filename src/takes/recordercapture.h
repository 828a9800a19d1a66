// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "learner/takerecorder.h"
#include "takes/takeports.h"

#include <QObject>

namespace orvalen {

class TakeSession;

// The session's microphone: the take recorder, ending a take when the
// learner stops speaking, its events handed to the session.
class RecorderCapture final : public QObject, public TakeCapturePort {
    Q_OBJECT
public:
    explicit RecorderCapture(QObject *parent = nullptr);
    void attach(TakeSession &session);

    bool start(const QString &source, double maxSeconds, QString *error) override;
    void stop() override { m_recorder.stop(); }
    bool isRecording() const override { return m_recorder.isRecording(); }
    void prepare() override { m_recorder.prepare(); }

    // The recorder's clock (see TakeRecorder::setClock), and what its take
    // holds so far: a test runs the take by its own clock.
    void setClock(TakeRecorder::Clock clock) { m_recorder.setClock(std::move(clock)); }
    double recordedSeconds() const { return m_recorder.recordedSeconds(); }

private:
    TakeRecorder m_recorder;
};

// The steady clock and the calendar.
class SystemTakeClock final : public TakeClock {
public:
    std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
    QDateTime utcNow() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace orvalen
