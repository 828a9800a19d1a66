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

// A file whose sound ends before the length its header gives: cut off
// while it was downloaded or copied. Position units; both 0 for a whole file.
struct AudioCutOff {
    std::int64_t soundEnds = 0;
    std::int64_t headerLength = 0;
    explicit operator bool() const { return headerLength > 0; }
};

struct AnalysisAudio {
    std::vector<float> samples; // mono, [-1, 1], kAnalysisRate
    std::int64_t units = 0;     // the file's length in position units
    AudioCutOff cutOff;
    QString error; // names the file; empty on success
    bool cancelled = false;
};

// A time in position units as minutes, seconds and hundredths ("1:33.70").
QString clockText(std::int64_t units);

// The loudest sample of each position unit, for drawing the waveform.
std::vector<float> unitPeaks(const std::vector<float> &samples);

// Decodes `path` with the player's own decoder (so positions agree with
// what the player plays) and mixes it down to mono 16 kHz. Refuses a file
// longer than the player can address; notes in `cutOff` a file that ends
// early. `progress` gets the fraction done; `cancel` is looked at every block.
AnalysisAudio decodeForAnalysis(const QString &path, const std::atomic<bool> &cancel,
                                const std::function<void(double)> &progress = {});

} // namespace orvalen::import
