// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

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

struct AnalysisAudio {
    std::vector<float> samples; // mono, [-1, 1], kAnalysisRate
    std::int64_t units = 0;     // the file's length in position units
    QString error;              // names the file; empty on success
    bool cancelled = false;
};

// Decodes `path` with the player's own decoder (so positions agree with
// what the player plays) and mixes it down to mono 16 kHz. Refuses a file
// longer than the player can address. `progress` gets the fraction done;
// `cancel` is looked at every block.
// The loudest sample of each position unit, for drawing the waveform.
std::vector<float> unitPeaks(const std::vector<float> &samples);

AnalysisAudio decodeForAnalysis(const QString &path, const std::atomic<bool> &cancel,
                                const std::function<void(double)> &progress = {});

} // namespace orvalen::import
