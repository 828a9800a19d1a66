// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "analysis/monosignal.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvalen::import {

// Analysis runs on mono audio at 16 kHz: all a speech recogniser needs, and
// 160 samples make one position unit.
inline constexpr int kAnalysisRate = 16000;
inline constexpr int kSamplesPerUnit = kAnalysisRate / 100;

// A file whose sound ends before the length its header gives: cut off
// while it was downloaded or copied. Position units; both 0 for a whole file.
struct AudioCutOff {
    std::int64_t soundEnds = 0;
    std::int64_t headerLength = 0;
    explicit operator bool() const { return headerLength > 0; }
};

// A time in position units as minutes, seconds and hundredths ("1:33.70").
QString clockText(std::int64_t units);

// The loudest sample of each position unit, for drawing the waveform.
std::vector<float> unitPeaks(const std::vector<float> &samples);

// How the import asks decodeMono() for a recording: all of it, mono at
// kAnalysisRate, as long as the player can address. `progress` gets the
// fraction done; `cancel` is looked at every block.
MonoRequest analysisRequest(const std::atomic<bool> &cancel, std::function<void(double)> progress = {});

// Why decoding `path` for the import failed, naming the file; empty when it
// did not fail (a cancel is no failure).
QString analysisFailure(const QString &path, const MonoDecode &decoded);

// Where a recording ends early: its sound stops well before its header's length.
AudioCutOff cutOffOf(const MonoDecode &decoded);

} // namespace orvalen::import
