// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <cstdint>

namespace orvalen {

// One position unit is 10 ms of audio. A unit converts to a frame index by
// rounding to the nearest frame at the file's own rate (halves round up), and
// a frame lies in the last unit that begins at or before it.
constexpr std::int64_t kUnitsPerSecond = 100;

// Positions above this are not addressable (the callers use it as "no limit").
constexpr std::int64_t kMaxPosition = 999999;

constexpr std::int64_t framesAtUnit(std::int64_t unit, int sampleRate)
{
    return (unit * sampleRate + kUnitsPerSecond / 2) / kUnitsPerSecond;
}

constexpr std::int64_t unitAtFrame(std::int64_t frame, int sampleRate)
{
    return (frame * kUnitsPerSecond + kUnitsPerSecond / 2 - 1) / sampleRate;
}

constexpr std::int64_t framesAtMs(std::int64_t ms, int sampleRate)
{
    return (ms * sampleRate + 500) / 1000;
}

constexpr std::int64_t msAtFrame(std::int64_t frame, int sampleRate)
{
    return (frame * 1000 + sampleRate / 2) / sampleRate;
}

static_assert(framesAtUnit(1, 44100) == 441);
static_assert(framesAtUnit(1, 22050) == 221); // 220.5 rounds up
static_assert(framesAtUnit(1, 11025) == 110); // 110.25 rounds down
static_assert(unitAtFrame(221, 22050) == 1 && unitAtFrame(220, 22050) == 0);
static_assert(unitAtFrame(framesAtUnit(999999, 44100), 44100) == 999999);
static_assert(msAtFrame(framesAtMs(1234, 44100), 44100) == 1234);

} // namespace orvalen
