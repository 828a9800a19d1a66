// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "analysis/monosignal.h"

#include <optional>

namespace orvalen {

// Integrated loudness (EBU R128, gated) in LUFS; nothing for a signal too
// short or too quiet to measure (everything below the absolute gate).
std::optional<double> integratedLoudness(const MonoSignal &signal);

// The gain in dB that brings `take` to the loudness of `model`, lowered where
// it would push the take's peak over full scale (a clipped take sounds worse
// than a slightly quiet one). 0 where either cannot be measured.
double matchingGainDb(const MonoSignal &model, const MonoSignal &take);

// Multiplies every sample by the gain, clamped to [-1, 1].
void applyGainDb(MonoSignal &signal, double gainDb);

} // namespace orvalen
