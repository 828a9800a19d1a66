// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/engine/pulseoutput.h"

#include "player/engine/enginelog.h"

#include <QElapsedTimer>
#include <QThread>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace orvalen {

namespace {

// What the stream keeps queued at the server: enough to ride out a worker
// starved by a busy machine. It costs no responsiveness: playback starts with
// the first frame written, and a pause or a seek throws the queue away.
constexpr int kTargetLatencyMs = 250;
constexpr int kRequestMs = 10;
constexpr int kLeadMs = 100;
constexpr int kFlushLeadMs = 30;
// A server that does not answer within this time counts as gone.
constexpr qint64 kAnswerTimeoutMs = 3000;

// The threaded main loop's lock, held for a scope.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop *loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pa_threaded_mainloop *m_loop;
};

void signalLoop(pa_threaded_mainloop *loop)
{
    pa_threaded_mainloop_signal(loop, 0);
}

// Waits with the lock held (released while sleeping) until done() is true or
// the server took too long. Polling keeps a server that never answers from
// hanging the caller.
bool waitFor(pa_threaded_mainloop *loop, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kAnswerTimeoutMs)
            return false;
        pa_threaded_mainloop_unlock(loop);
        QThread::usleep(500);
        pa_threaded_mainloop_lock(loop);
    }
    return true;
}

bool waitOperation(pa_threaded_mainloop *loop, pa_operation *op)
{
    if (!op)
        return false;
    const bool done = waitFor(loop, [op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    pa_operation_unref(op);
    return done;
}

} // namespace

// A drain asked of the stream. The server's answer comes on the loop's
// thread and points at it, so it is freed only once the operation can no
// longer call back: answered, or cancelled under the loop's lock.
struct DrainRequest {
    std::atomic<std::int64_t> *drainedUpTo;
    std::int64_t upTo;
    std::uint64_t run;
    const std::atomic<std::uint64_t> *currentRun;
    pa_operation *operation = nullptr;

    DrainRequest(std::atomic<std::int64_t> *drained, std::int64_t frames, std::uint64_t ofRun,
                 const std::atomic<std::uint64_t> *current)
        : drainedUpTo(drained), upTo(frames), run(ofRun), currentRun(current)
    {}
    DrainRequest(const DrainRequest &) = delete;
    DrainRequest &operator=(const DrainRequest &) = delete;
    // With the loop's lock held.
    ~DrainRequest()
    {
        if (!operation)
            return;
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation); // no callback comes after this
        pa_operation_unref(operation);
    }
    bool answered() const { return !operation || pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }
};

PulseOutput::PulseOutput() = default;

PulseOutput::~PulseOutput()
{
    dropContext();
}

bool PulseOutput::isAvailable()
{
    return connectToServer() != nullptr;
}

std::unique_ptr<PulseOutput> PulseOutput::connectToServer()
{
    auto output = std::make_unique<PulseOutput>();
    PulseOutput &probe = *output;
    if (!probe.ensureContext())
        return nullptr;
    LoopLock lock(probe.m_loop);
    bool answered = false;
    bool hasSink = false;
    struct Answer {
        bool *answered;
        bool *hasSink;
        pa_threaded_mainloop *loop;
    } answer{&answered, &hasSink, probe.m_loop};
    pa_operation *op = pa_context_get_server_info(
        probe.m_context,
        [](pa_context *, const pa_server_info *info, void *data) {
            auto *a = static_cast<Answer *>(data);
            *a->hasSink = info && info->default_sink_name && *info->default_sink_name;
            *a->answered = true;
            signalLoop(a->loop);
        },
        &answer);
    waitOperation(probe.m_loop, op);
    if (!answered || !hasSink)
        return nullptr;
    return output;
}

bool PulseOutput::ensureContext()
{
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    dropContext();
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        m_error = QStringLiteral("The sound system could not be started");
        dropContext();
        return false;
    }
    LoopLock lock(m_loop);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Orvalen");
    if (!m_context) {
        m_error = QStringLiteral("The sound system could not be started");
        return false;
    }
    pa_context_set_state_callback(
        m_context, [](pa_context *, void *loop) { signalLoop(static_cast<pa_threaded_mainloop *>(loop)); }, m_loop);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_error = QStringLiteral("No sound server answers");
        return false;
    }
    const bool settled = waitFor(m_loop, [this] {
        const pa_context_state_t state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!settled || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        m_error = QStringLiteral("No sound server answers");
        return false;
    }
    return true;
}

void PulseOutput::dropContext()
{
    dropStream();
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    if (m_loop) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

bool PulseOutput::ensureStream(const PcmFormat &format)
{
    if (m_stream && format == m_format && pa_stream_get_state(m_stream) == PA_STREAM_READY)
        return true;
    // Called with the lock held.
    if (m_stream) {
        // The drains go first: a stream's operations are cancelled only when
        // the server has confirmed the disconnection, and an answer to a
        // drain may come before that.
        m_drains.clear();
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    pa_sample_spec sampleFormat;
    sampleFormat.format = PA_SAMPLE_S16NE;
    sampleFormat.rate = std::uint32_t(format.sampleRate);
    sampleFormat.channels = std::uint8_t(format.channels);
    if (!pa_sample_spec_valid(&sampleFormat)) {
        m_error = QStringLiteral("The sound output does not take %1 Hz with %2 channels")
                      .arg(format.sampleRate)
                      .arg(format.channels);
        return false;
    }
    m_stream = pa_stream_new(m_context, "Orvalen", &sampleFormat, nullptr);
    if (!m_stream) {
        m_error = QStringLiteral("The sound output refused the stream");
        return false;
    }
    pa_stream_set_state_callback(
        m_stream, [](pa_stream *, void *loop) { signalLoop(static_cast<pa_threaded_mainloop *>(loop)); }, m_loop);
    const auto bytesPerMs = [&](int ms) {
        return std::uint32_t(std::int64_t(format.sampleRate) * ms / 1000 * format.bytesPerFrame());
    };
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = bytesPerMs(kTargetLatencyMs);
    // Playback starts with the first frame written and, after an underrun,
    // waits for data instead of skipping ahead: no written frame is lost.
    attr.prebuf = std::uint32_t(format.bytesPerFrame());
    attr.minreq = bytesPerMs(kRequestMs);
    attr.fragsize = std::uint32_t(-1);
    // The sink's latency follows the stream's, so that the latency reported
    // from the first write on covers all that is queued.
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE
                                         | PA_STREAM_ADJUST_LATENCY | PA_STREAM_NOT_MONOTONIC);
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        m_error = QStringLiteral("The sound output refused the stream");
        return false;
    }
    const bool settled = waitFor(m_loop, [this] {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!settled || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        m_error = QStringLiteral("The sound output refused the stream");
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        return false;
    }
    m_format = format;
    ++m_streamsOpened;
    // A new stream loses some tens of milliseconds at its start while the
    // server settles its latency: they are lost from silence, not speech.
    writeSilence(kLeadMs);
    qCDebug(lcEngine) << "pulse stream opened" << format.sampleRate << format.channels;
    return true;
}

void PulseOutput::dropStream()
{
    if (!m_stream)
        return;
    LoopLock lock(m_loop);
    m_drains.clear(); // cancelled before the stream goes, as in ensureStream
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_running = false;
}

bool PulseOutput::streamBroken() const
{
    return !m_context || !m_stream || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))
           || !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream));
}

bool PulseOutput::flushQueue()
{
    // Called with the lock held: drop what the stream holds and ask for fresh
    // timing. Not waited for: the server takes requests in order, so what is
    // written next comes after the flush; until the timing has come the
    // latency is unknown and nothing new counts as heard.
    pa_operation *flush = pa_stream_flush(m_stream, nullptr, nullptr);
    if (!flush)
        return false;
    pa_operation_unref(flush);
    if (pa_operation *timing = pa_stream_update_timing_info(m_stream, nullptr, nullptr))
        pa_operation_unref(timing);
    // The sink rewinds after a flush and may take a few milliseconds of what
    // follows with it: let that be silence, not the sentence's start.
    writeSilence(kFlushLeadMs);
    return true;
}

void PulseOutput::writeSilence(int ms)
{
    const std::vector<char> silence(
        std::size_t(std::int64_t(m_format.sampleRate) * ms / 1000 * m_format.bytesPerFrame()), 0);
    pa_stream_write(m_stream, silence.data(), silence.size(), nullptr, 0, PA_SEEK_RELATIVE);
}

bool PulseOutput::start(const PcmFormat &format)
{
    stop();
    if (m_context && !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
        dropContext(); // the server went away: connect afresh
    if (!ensureContext())
        return false;
    LoopLock lock(m_loop);
    const int opened = m_streamsOpened;
    if (!ensureStream(format))
        return false;
    // A stream just opened holds nothing to throw away.
    if (m_streamsOpened == opened && !flushQueue()) {
        m_error = QStringLiteral("The sound server stopped answering");
        return false;
    }
    m_written = 0;
    m_lastHeard = 0;
    m_drainedUpTo = 0;
    m_drainRequested = -1;
    ++m_run;
    m_running = true;
    m_error.clear();
    return true;
}

void PulseOutput::stop()
{
    if (!m_running)
        return;
    m_running = false;
    ++m_run;
    if (!m_stream || streamBroken())
        return;
    LoopLock lock(m_loop);
    // Not waited for: the sound stops at once, and the next start waits for
    // its own flush, which comes after this one.
    if (pa_operation *op = pa_stream_flush(m_stream, nullptr, nullptr))
        pa_operation_unref(op);
}

std::int64_t PulseOutput::framesFree() const
{
    if (!m_running)
        return 0;
    LoopLock lock(m_loop);
    if (streamBroken())
        return 0;
    const std::size_t bytes = pa_stream_writable_size(m_stream);
    if (bytes == std::size_t(-1))
        return 0;
    return std::int64_t(bytes) / m_format.bytesPerFrame();
}

std::int64_t PulseOutput::write(const std::int16_t *frames, std::int64_t count)
{
    if (!m_running || count <= 0)
        return 0;
    LoopLock lock(m_loop);
    if (streamBroken())
        return 0;
    const std::size_t bytes = std::size_t(count) * std::size_t(m_format.bytesPerFrame());
    if (pa_stream_write(m_stream, frames, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return 0;
    m_written += count;
    return count;
}

std::int64_t PulseOutput::framesHeard() const
{
    if (!m_running)
        return 0;
    LoopLock lock(m_loop);
    // Everything written before a completed drain has been heard.
    m_lastHeard = std::max<std::int64_t>(m_lastHeard, m_drainedUpTo.load());
    if (m_lastHeard >= m_written || streamBroken())
        return m_lastHeard;
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(m_stream, &latency, &negative) < 0)
        return m_lastHeard; // no timing yet: nothing new is known
    const std::int64_t queued = negative ? 0 : std::int64_t(latency) * m_format.sampleRate / 1'000'000;
    const std::int64_t heard = std::clamp<std::int64_t>(m_written - queued, 0, m_written);
    // Interpolated timing may wobble by a frame; what was heard stays heard.
    m_lastHeard = std::max(m_lastHeard, heard);
    return m_lastHeard;
}

void PulseOutput::endOfInput()
{
    if (!m_running || m_drainRequested == m_written)
        return;
    LoopLock lock(m_loop);
    if (streamBroken())
        return;
    m_drainRequested = m_written;
    std::erase_if(m_drains, [](const std::unique_ptr<DrainRequest> &r) { return r->answered(); });
    auto request = std::make_unique<DrainRequest>(&m_drainedUpTo, m_written, m_run.load(), &m_run);
    request->operation = pa_stream_drain(
        m_stream,
        [](pa_stream *, int success, void *data) { // on the loop's thread, with its lock held
            auto *r = static_cast<DrainRequest *>(data);
            if (success && r->run == r->currentRun->load())
                r->drainedUpTo->store(r->upTo);
        },
        request.get());
    if (request->operation)
        m_drains.push_back(std::move(request));
}

QString PulseOutput::errorString() const
{
    if (m_error.isEmpty() && m_running && hasFailed())
        return QStringLiteral("The sound output was lost: the sound server went away");
    return m_error;
}

bool PulseOutput::hasFailed() const
{
    if (!m_running)
        return false;
    LoopLock lock(m_loop);
    return streamBroken();
}

} // namespace orvalen
