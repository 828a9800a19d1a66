// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <functional>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

namespace orvalen {

// A connection to the sound server (PulseAudio, or PipeWire through its
// PulseAudio interface) on a threaded main loop of its own, for the takes'
// microphone: listing the server's sources, hearing when they change, and
// recording from one. Calls on it hold the loop's lock (Lock).
class PulseConnection {
public:
    PulseConnection() = default;
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    // False when no server answers (none runs, or it is not PulseAudio's).
    bool connect();
    bool isReady() const;
    pa_threaded_mainloop *loop() const { return m_loop; }
    pa_context *context() const { return m_context; }

    // The loop's lock, held for a scope.
    class Lock {
    public:
        explicit Lock(const PulseConnection &c);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

    // With the lock held (released while waiting): until done() or a server
    // that takes too long. Polled, so a server that never answers cannot
    // hang the caller.
    bool waitFor(const std::function<bool()> &done) const;
    // Waits for an operation and lets it go. One not answered in time is
    // cancelled first, so its callback can never reach what it was given.
    bool finish(pa_operation *operation) const;

private:
    void drop();

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

} // namespace orvalen
