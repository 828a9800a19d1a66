// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/engine/audiooutput.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace orvalen {

// Plays audio slower or faster without changing its pitch (SoundTouch's
// time-domain stretch: light on the CPU and clean on speech). At speed 1 it
// is not used at all, so normal playback stays bit-exact.
//
// Output frame k stands for input frame k × speed: the stretch starts with
// the first input frame, so a sentence still begins on its first sample.
class TimeStretcher {
public:
    // The speeds offered to the learner: 0.5 to 1.5 in steps of 0.05.
    static constexpr double kMinSpeed = 0.5;
    static constexpr double kMaxSpeed = 1.5;
    static bool isValidSpeed(double speed);

    TimeStretcher();
    ~TimeStretcher();
    TimeStretcher(const TimeStretcher &) = delete;
    TimeStretcher &operator=(const TimeStretcher &) = delete;

    // Starts afresh for this format and speed; nothing of before is kept, so
    // the same input gives the same output at every run.
    void reset(const PcmFormat &format, double speed);
    void put(const std::int16_t *frames, std::int64_t count);
    // Lets out what is held back: no more input comes for now.
    void flush();
    // Moves up to maxFrames of stretched audio into `out`.
    std::int64_t take(std::int16_t *out, std::int64_t maxFrames);
    std::int64_t available() const;

private:
    std::unique_ptr<soundtouch::SoundTouch> m_touch;
    PcmFormat m_format;
    std::vector<float> m_floats;
};

} // namespace orvalen
