// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/pulseconnection.h"

#include <QElapsedTimer>
#include <QThread>

#include <pulse/pulseaudio.h>

namespace orvalen {

namespace {
// A local server answers in milliseconds; one that takes this long is gone.
constexpr qint64 kAnswerTimeoutMs = 3000;
} // namespace

// Holds a threaded main loop and a sound-server context, plus a scoped lock over that loop.
// connect() starts the loop's thread, makes the context and waits under the lock until the context
// is ready or has failed. waitFor polls a condition and drops the lock between checks, so the
// loop's thread can run callbacks meanwhile. finish waits the same way on one operation. drop()
// stops the thread, then disconnects and releases the context, then frees the loop. Callers hold a
// Lock around any use of context().
PulseConnection::Lock::Lock(const PulseConnection &c) : m_loop(c.m_loop)
{
    pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

PulseConnection::~PulseConnection()
{
    drop();
}

bool PulseConnection::connect()
{
    // Tears down any earlier loop and context, so calling connect again leaks neither.
    drop();
    m_loop = pa_threaded_mainloop_new();
    // m_context is still null here, so drop only stops and frees the loop.
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        drop();
        return false;
    }
    bool ready = false;
    {
        // The lock is held from creating the context until the wait, so the state callback cannot
        // run before waitFor is checking.
        Lock lock(*this);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Orvalen");
        if (m_context) {
            // The callback only wakes the loop's waiters; the state itself is read by the
            // condition below.
            pa_context_set_state_callback(
                m_context,
                [](pa_context *, void *loop) {
                    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
                },
                m_loop);
            // NOAUTOSPAWN: when no server runs, none is started, and connect returns false.
            if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
                waitFor([this] {
                    const pa_context_state_t state = pa_context_get_state(m_context);
                    // Stops waiting on READY or on a terminal state; a timeout also ends the wait,
                    // and the state then read is not READY.
                    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                });
                ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
            }
        }
    }
    // After a failure both pointers are null again, so isReady() answers false.
    if (!ready)
        drop();
    return ready;
}

bool PulseConnection::isReady() const
{
    // Checked before locking, because a failed connect or drop leaves no loop for Lock to take.
    if (!m_context)
        return false;
    Lock lock(*this);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

bool PulseConnection::waitFor(const std::function<bool()> &done) const
{
    QElapsedTimer clock;
    clock.start();
    // Each pass sleeps 500 µs with the lock released, so a 3000 ms timeout means a few thousand
    // checks at most.
    while (!done()) {
        if (clock.elapsed() > kAnswerTimeoutMs)
            return false;
        pa_threaded_mainloop_unlock(m_loop);
        QThread::usleep(500);
        pa_threaded_mainloop_lock(m_loop);
    }
    return true;
}

bool PulseConnection::finish(pa_operation *operation) const
{
    if (!operation)
        return false;
    const bool done = waitFor([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    // Cancelling before the unref keeps a late answer from calling the callback with data that may
    // be gone.
    if (!done)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
}

void PulseConnection::drop()
{
    // The loop's thread ends first: after that no callback runs.
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    // Disconnected only after the thread has stopped, so no callback runs while the context is
    // torn down.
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

} // namespace orvalen
