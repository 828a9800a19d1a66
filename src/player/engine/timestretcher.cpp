// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/engine/timestretcher.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace orvalen {

bool TimeStretcher::isValidSpeed(double speed)
{
    if (!(speed >= kMinSpeed - 1e-9 && speed <= kMaxSpeed + 1e-9))
        return false;
    const double steps = speed / 0.05;
    return std::abs(steps - std::round(steps)) < 1e-6;
}

TimeStretcher::TimeStretcher() : m_touch(std::make_unique<soundtouch::SoundTouch>()) {}

TimeStretcher::~TimeStretcher() = default;

void TimeStretcher::reset(const PcmFormat &format, double speed)
{
    m_format = format;
    // A new stretcher every time: one cleared after a run does not start as
    // a new one does (its output comes 2 ms earlier and the sentence is cut
    // into other segments), so the same span would sound different at its
    // first play and at every later one, and a clip, rendered by a new
    // player, would not be what the window's player plays.
    m_touch = std::make_unique<soundtouch::SoundTouch>();
    m_touch->setSampleRate(std::uint32_t(format.sampleRate));
    m_touch->setChannels(std::uint32_t(format.channels));
    m_touch->setTempo(speed);
    m_touch->setPitch(1.0);
    m_touch->setRate(1.0);
    // Speech: shorter sequences than the music defaults keep syllables crisp.
    m_touch->setSetting(SETTING_SEQUENCE_MS, 40);
    m_touch->setSetting(SETTING_SEEKWINDOW_MS, 15);
    m_touch->setSetting(SETTING_OVERLAP_MS, 8);
}

void TimeStretcher::put(const std::int16_t *frames, std::int64_t count)
{
    const std::size_t samples = std::size_t(count) * std::size_t(m_format.channels);
    m_floats.resize(samples);
    for (std::size_t i = 0; i < samples; ++i)
        m_floats[i] = float(frames[i]) / 32768.0f;
    m_touch->putSamples(m_floats.data(), std::uint32_t(count));
}

void TimeStretcher::flush()
{
    m_touch->flush();
}

std::int64_t TimeStretcher::take(std::int16_t *out, std::int64_t maxFrames)
{
    const std::size_t channels = std::size_t(m_format.channels);
    m_floats.resize(std::size_t(maxFrames) * channels);
    const auto got = std::int64_t(m_touch->receiveSamples(m_floats.data(), std::uint32_t(maxFrames)));
    for (std::size_t i = 0; i < std::size_t(got) * channels; ++i)
        out[i] = std::int16_t(std::lround(std::clamp(m_floats[i] * 32768.0f, -32768.0f, 32767.0f)));
    return got;
}

std::int64_t TimeStretcher::available() const
{
    return std::int64_t(m_touch->numSamples());
}

} // namespace orvalen
