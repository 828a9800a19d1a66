// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

struct pa_stream;

namespace orvalen {

class PulseConnection;

// Records mono 16-bit audio from one of the sound server's sources, or from
// whatever its default source is when the recording starts. What arrives is
// gathered on the server connection's thread and handed over by readAll().
class PulseCapture {
public:
    PulseCapture();
    ~PulseCapture();
    PulseCapture(const PulseCapture &) = delete;
    PulseCapture &operator=(const PulseCapture &) = delete;

    enum class Start { Recording, NoServer, Refused };
    // `source`: the server's name of the source, "" for its default.
    // Refused: the server is there but would not record from it (`error`).
    // `connected`: a connection made ahead (see TakeRecorder::prepare), used
    // when it is still ready; otherwise one is made here.
    Start start(const QString &source, int sampleRate, QString *error,
                std::shared_ptr<PulseConnection> connected = nullptr);
    // What arrived since the last call.
    QByteArray readAll();
    // The source went away or the server did.
    bool hasFailed() const { return m_failed; }
    void stop();

private:
    static void readable(pa_stream *stream, std::size_t bytes, void *self);

    std::shared_ptr<PulseConnection> m_connection;
    pa_stream *m_stream = nullptr;
    std::mutex m_lock; // guards m_arrived
    QByteArray m_arrived;
    std::atomic<bool> m_failed{false};
};

} // namespace orvalen
