// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/pulsecapture.h"

#include "learner/pulseconnection.h"

#include <pulse/pulseaudio.h>

namespace orvalen {

namespace {
// How often the server hands over what it recorded.
constexpr int kFragmentMs = 20;
} // namespace

PulseCapture::PulseCapture() = default;

PulseCapture::~PulseCapture()
{
    stop();
}

// Any previous stream is stopped and its buffered audio discarded. A given connection is reused
// only if it is ready; otherwise a new one is made. The result is NoServer (with `error`
// untouched), Refused (with `error` set), or Recording.
PulseCapture::Start PulseCapture::start(const QString &source, int sampleRate, QString *error,
                                        std::shared_ptr<PulseConnection> connected)
{
    stop();
    m_failed = false;
    {
        std::lock_guard guard(m_lock);
        m_arrived.clear();
    }
    std::shared_ptr<PulseConnection> connection = std::move(connected);
    if (!connection || !connection->isReady()) {
        connection = std::make_shared<PulseConnection>();
        if (!connection->connect())
            return Start::NoServer;
    }
    PulseConnection::Lock lock(*connection);
    pa_sample_spec sampleFormat;
    // Each sample is 16-bit signed, native byte order, mono, so every sample takes 2 bytes.
    sampleFormat.format = PA_SAMPLE_S16NE;
    sampleFormat.rate = std::uint32_t(sampleRate);
    sampleFormat.channels = 1;
    pa_stream *stream = pa_stream_new(connection->context(), "录音", &sampleFormat, nullptr);
    if (!stream) {
        *error = QStringLiteral("无法打开麦克风，录音设备可能正被占用或已断开。");
        return Start::Refused;
    }
    pa_stream_set_state_callback(
        stream,
        [](pa_stream *s, void *self) {
            // A failed or terminated stream only raises m_failed. The callback receives this
            // object as userdata, which is why both stop() and the failure path clear the
            // callbacks before letting go of the stream.
            const pa_stream_state_t state = pa_stream_get_state(s);
            if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
                static_cast<PulseCapture *>(self)->m_failed = true;
        },
        this);
    pa_stream_set_read_callback(stream, &PulseCapture::readable, this);
    pa_buffer_attr attr;
    // The value (uint32_t)-1 leaves these sizes to the server.
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
    // fragsize is 20 ms of samples in bytes. At 16000 Hz that is 16000 × 20 / 1000 × 2 = 640
    // bytes.
    attr.fragsize = std::uint32_t(sampleRate * kFragmentMs / 1000 * 2);
    const QByteArray name = source.toUtf8();
    const bool asked =
        pa_stream_connect_record(stream, source.isEmpty() ? nullptr : name.constData(), &attr, PA_STREAM_ADJUST_LATENCY)
        >= 0;
    // The wait ends on READY or on any state that is no longer good, and only READY counts as
    // success.
    const bool ready = asked && connection->waitFor([stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    }) && pa_stream_get_state(stream) == PA_STREAM_READY;
    if (!ready) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        // The stream is disconnected only if the connect request was accepted; it is unreferenced
        // in every case.
        if (asked)
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        *error = source.isEmpty() ? QStringLiteral("无法打开麦克风，录音设备可能正被占用或已断开。")
                                  : QStringLiteral("无法打开麦克风“%1”，它可能正被占用或已断开。").arg(source);
        return Start::Refused;
    }
    // The stream and the connection are kept only on success, which leaves stop() as a no-op after
    // a refused start.
    m_stream = stream;
    m_connection = std::move(connection);
    return Start::Recording;
}

// Runs as PulseAudio's read callback. It drains everything readable, one peek and drop at a time,
// appending to m_arrived under m_lock so readAll can take it from another thread.
void PulseCapture::readable(pa_stream *stream, std::size_t, void *data)
{
    auto *self = static_cast<PulseCapture *>(data);
    while (pa_stream_readable_size(stream) > 0) {
        const void *bytes = nullptr;
        std::size_t size = 0;
        if (pa_stream_peek(stream, &bytes, &size) < 0) {
            self->m_failed = true;
            return;
        }
        // A peek of size 0 means nothing is left to take.
        if (size == 0)
            break;
        {
            std::lock_guard guard(self->m_lock);
            if (bytes)
                self->m_arrived.append(static_cast<const char *>(bytes), qsizetype(size));
            else // a hole: the server lost that stretch; silence keeps the time
                self->m_arrived.append(qsizetype(size), '\0');
        }
        // Each drop releases the fragment just peeked; the next peek needs it.
        pa_stream_drop(stream);
    }
}

// Swapping hands the whole buffer over under the lock and leaves an empty one behind for later
// fragments.
QByteArray PulseCapture::readAll()
{
    std::lock_guard guard(m_lock);
    QByteArray out;
    out.swap(m_arrived);
    return out;
}

void PulseCapture::stop()
{
    // No connection means nothing is recording, so stop() can safely be called repeatedly and from
    // the destructor.
    if (!m_connection)
        return;
    {
        PulseConnection::Lock lock(*m_connection);
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
    }
    // This drops only this object's share of the connection; a caller that passed the connection
    // in may still hold its own.
    m_connection.reset();
}

} // namespace orvalen
