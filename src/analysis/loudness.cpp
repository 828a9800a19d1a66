// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysis/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace orvalen {

namespace {
// The headroom kept below full scale when a gain is raised.
constexpr double kPeakCeilingDb = -0.5;
} // namespace

// One single-channel integrated-mode state takes the whole signal and is destroyed before the
// result is checked. A library failure or a non-finite loudness yields nothing.
std::optional<double> integratedLoudness(const MonoSignal &signal)
{
    if (signal.sampleRate <= 0 || signal.samples.empty())
        return std::nullopt;
    ebur128_state *state = ebur128_init(1, unsigned(signal.sampleRate), EBUR128_MODE_I);
    if (!state)
        return std::nullopt;
    double lufs = -HUGE_VAL;
    const bool ok = ebur128_add_frames_float(state, signal.samples.data(), signal.samples.size()) == EBUR128_SUCCESS
                    && ebur128_loudness_global(state, &lufs) == EBUR128_SUCCESS;
    ebur128_destroy(&state);
    if (!ok || !std::isfinite(lufs))
        return std::nullopt;
    return lufs;
}

// A model at -18 LUFS and a take at -24 ask for +6 dB, but a take peaking at 0.5 (-6.02 dBFS) is
// capped at -0.5 + 6.02 = 5.52 dB. The cap only ever lowers the gain, and a silent take keeps the
// plain difference.
double matchingGainDb(const MonoSignal &model, const MonoSignal &take)
{
    const auto modelLufs = integratedLoudness(model);
    const auto takeLufs = integratedLoudness(take);
    if (!modelLufs || !takeLufs)
        return 0.0;
    double gain = *modelLufs - *takeLufs;
    float peak = 0.0f;
    for (float s : take.samples)
        peak = std::max(peak, std::abs(s));
    if (peak > 0.0f)
        gain = std::min(gain, kPeakCeilingDb - 20.0 * std::log10(double(peak)));
    return gain;
}

void applyGainDb(MonoSignal &signal, double gainDb)
{
    // This is the amplitude factor: -6 dB gives about 0.5 and +6 dB about 2.
    const float factor = float(std::pow(10.0, gainDb / 20.0));
    for (float &s : signal.samples)
        s = std::clamp(s * factor, -1.0f, 1.0f);
}

} // namespace orvalen
