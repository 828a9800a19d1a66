// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "analysis/monosignal.h"

#include <cmath>
#include <functional>

namespace orvalen::test {

// A vowel-like tone: ten harmonics falling off as 1/k, whose fundamental
// follows `hzAt(seconds)`, at `amplitude` peak-ish.
inline MonoSignal harmonicTone(const std::function<double(double)> &hzAt, double seconds, double amplitude,
                               int rate = 44100)
{
    MonoSignal signal;
    signal.sampleRate = rate;
    signal.samples.resize(std::size_t(seconds * rate));
    double phase = 0.0;
    for (std::size_t i = 0; i < signal.samples.size(); ++i) {
        phase += 2.0 * M_PI * hzAt(double(i) / rate) / rate;
        double v = 0.0;
        for (int k = 1; k <= 10; ++k)
            v += std::sin(k * phase) / k;
        signal.samples[i] = float(amplitude * v / 1.5);
    }
    return signal;
}

inline MonoSignal steadyTone(double hz, double seconds, double amplitude, int rate = 44100)
{
    return harmonicTone([hz](double) { return hz; }, seconds, amplitude, rate);
}

} // namespace orvalen::test
