// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "takes/recordercapture.h"

#include "takes/takesession.h"

namespace orvalen {

RecorderCapture::RecorderCapture(QObject *parent) : QObject(parent) {}

void RecorderCapture::attach(TakeSession &session)
{
    // The first value of levelChanged is not passed on. With the session as context, each of these
    // connections ends when the session is destroyed.
    connect(&m_recorder, &TakeRecorder::levelChanged, &session,
            [&session](double, double rmsDb, bool clipping, bool tooQuiet) {
                session.captureLevel(rmsDb, clipping, tooQuiet);
            });
    connect(&m_recorder, &TakeRecorder::finished, &session, &TakeSession::captureFinished);
    connect(&m_recorder, &TakeRecorder::refused, &session, &TakeSession::captureRefused);
}

// Passes the request to the recorder with its third argument fixed to true; `error` receives the
// recorder's reason on failure.
bool RecorderCapture::start(const QString &source, double maxSeconds, QString *error)
{
    return m_recorder.start(source, maxSeconds, true, error);
}

} // namespace orvalen
