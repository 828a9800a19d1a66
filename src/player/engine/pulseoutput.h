// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/engine/audiooutput.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace orvalen {

struct DrainRequest;

// The sound device through the PulseAudio client library (PulseAudio and
// PipeWire servers), holding ONE stream for as long as the format stays the
// same. A new run flushes what the stream still holds and goes on in the
// same stream, so restarting playback thousands of times costs the server
// nothing. Qt's sink cannot flush: every restart there is a new stream, and
// the server's stream latency shrank with each one until playback broke up.
//
// Frames heard = frames written in the run less the stream's latency (what is
// queued at the server and in the sink), so positions are what was heard.
// endOfInput() drains the stream; when the drain completes every frame
// written before it has been heard. Writing may go on after it.
//
// When the server goes away the output fails (hasFailed, lostDevice); the
// next start() connects afresh to whatever server and default sink is there
// then. Thread safety: the calls of one run may come from a worker thread,
// but never from two threads at once.
class PulseOutput final : public AudioOutput {
public:
    PulseOutput();
    ~PulseOutput() override;
    PulseOutput(const PulseOutput &) = delete;
    PulseOutput &operator=(const PulseOutput &) = delete;

    // True when a PulseAudio (or PipeWire) server answers and has a sink.
    static bool isAvailable();
    // An output already connected to that server, or null when there is none:
    // the connection made to ask is the one that plays.
    static std::unique_ptr<PulseOutput> connectToServer();

    bool start(const PcmFormat &format) override;
    void stop() override;
    std::int64_t framesFree() const override;
    std::int64_t write(const std::int16_t *frames, std::int64_t count) override;
    std::int64_t framesHeard() const override;
    void endOfInput() override;
    bool isPaced() const override { return true; }
    bool hasFailed() const override;
    QString errorString() const override;

    // How many streams this output has opened at the server in its life.
    int streamsOpened() const { return m_streamsOpened; }

private:
    bool ensureContext();
    bool ensureStream(const PcmFormat &format);
    void dropStream();
    void dropContext();
    bool flushQueue();
    void writeSilence(int ms); // with the lock held; not counted as written
    bool streamBroken() const;

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    PcmFormat m_format;
    bool m_running = false;
    std::int64_t m_written = 0;
    mutable std::int64_t m_lastHeard = 0;
    std::atomic<std::uint64_t> m_run{0};        // a drain answer of an earlier run is ignored
    std::atomic<std::int64_t> m_drainedUpTo{0}; // frames of the run known heard
    std::int64_t m_drainRequested = -1;
    // Drains asked of the stream, with their operations: held here, not by
    // the server's answer, which never comes for a stream that goes away
    // first; cancelled under the loop's lock before the stream goes, so that
    // no answer arriving later finds its request freed.
    std::vector<std::unique_ptr<DrainRequest>> m_drains;
    int m_streamsOpened = 0;
    QString m_error;
};

} // namespace orvalen
