// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

// Signals that look like speech to a level detector, at 16 kHz: voiced
// syllables (a harmonic tone under a syllable-rate envelope, with short
// stop closures between them) and fricatives (noise far below the vowels).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace orvalen::test {

inline constexpr int kSpeechRate = 16000;

inline std::int64_t samplesOf(double seconds)
{
    return std::int64_t(std::llround(seconds * kSpeechRate));
}

// Syllables from `at` for `seconds`: 180 ms vowels at peak `amplitude` with
// 15 ms ramps, 50 ms stop closures between them.
inline void addSyllables(std::vector<float> &s, double at, double seconds, float amplitude)
{
    const std::int64_t from = samplesOf(at);
    const std::int64_t to = samplesOf(at + seconds);
    const std::int64_t syllable = samplesOf(0.18);
    const std::int64_t closure = samplesOf(0.05);
    const std::int64_t ramp = samplesOf(0.015);
    if (std::int64_t(s.size()) < to)
        s.resize(std::size_t(to), 0.0f);
    const std::int64_t cycle = syllable + closure;
    for (std::int64_t i = from; i < to; ++i) {
        const std::int64_t cycleStart = from + (i - from) / cycle * cycle;
        // The last syllable runs to the end: the speech ends at `to` exactly.
        const std::int64_t syllableEnd = to - cycleStart < 2 * cycle ? to : cycleStart + syllable;
        if (i >= syllableEnd)
            continue; // a stop closure
        const double edge = double(std::min(i - cycleStart, syllableEnd - 1 - i));
        const double envelope = std::min(1.0, (edge + 1.0) / double(ramp));
        const double t = double(i) / kSpeechRate;
        double v = 0;
        for (int k = 1; k <= 10; ++k)
            v += std::sin(2 * std::numbers::pi * 140.0 * k * t) / k;
        s[std::size_t(i)] += float(amplitude * envelope * v / 2.5);
    }
}

// A fricative ("f", "s"): white noise at peak `amplitude`.
inline void addFricative(std::vector<float> &s, double at, double seconds, float amplitude, unsigned seed = 7)
{
    const std::int64_t from = samplesOf(at);
    const std::int64_t to = samplesOf(at + seconds);
    if (std::int64_t(s.size()) < to)
        s.resize(std::size_t(to), 0.0f);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (std::int64_t i = from; i < to; ++i)
        s[std::size_t(i)] += amplitude * noise(random);
}

// A room's steady hiss under everything, `amplitude` peak.
inline void addHiss(std::vector<float> &s, float amplitude)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (float &v : s)
        v += amplitude * noise(random);
}

} // namespace orvalen::test
