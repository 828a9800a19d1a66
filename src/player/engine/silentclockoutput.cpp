// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/engine/silentclockoutput.h"

#include <algorithm>

namespace orvalen {

namespace {
constexpr std::int64_t kBufferMs = 100;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
} // namespace

bool SilentClockOutput::start(const PcmFormat &format)
{
    m_format = format;
    m_running = true;
    m_written = 0;
    m_heard = 0;
    m_carryNs = 0;
    m_clock.start();
    m_lastNs = 0;
    return true;
}

void SilentClockOutput::stop()
{
    m_running = false;
}

std::int64_t SilentClockOutput::framesFree() const
{
    if (!m_running)
        return 0;
    // The buffer lets writes run at most 100 ms ahead of what is heard: at 44100 Hz that is 4410
    // frames.
    const std::int64_t capacity = m_format.sampleRate * kBufferMs / 1000;
    // Calling framesHeard here advances the clock first, so free space grows as real time passes.
    return std::max<std::int64_t>(0, framesHeard() + capacity - m_written);
}

std::int64_t SilentClockOutput::write(const std::int16_t *, std::int64_t count)
{
    if (!m_running)
        return 0;
    const std::int64_t taken = std::min(count, framesFree());
    m_written += taken;
    return taken;
}

std::int64_t SilentClockOutput::framesHeard() const
{
    // Once stopped, the count stays where the run left it.
    if (!m_running)
        return m_heard;
    const std::int64_t now = m_clock.nsecsElapsed();
    const std::int64_t elapsed = now - m_lastNs + m_carryNs;
    m_lastNs = now;
    const std::int64_t frames = elapsed * m_format.sampleRate / kNsPerSecond;
    // The part of a frame not yet reached carries over: 1,000,000 ns at 44100 Hz gives 44 frames,
    // which take 997,732 ns, so 2,268 ns go into the next call.
    m_carryNs = elapsed - frames * kNsPerSecond / m_format.sampleRate;
    const std::int64_t before = m_heard;
    m_heard = std::min(m_written, m_heard + frames);
    if (m_heard - before < frames)
        m_carryNs = 0; // starved: the clock does not run ahead of the data
    return m_heard;
}

} // namespace orvalen
