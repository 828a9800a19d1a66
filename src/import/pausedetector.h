// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvalen::import {

// A stretch of audio in position units, end exclusive.
struct Span {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t length() const { return end - start; }
};

// Speech and pauses told apart by the level of each position unit against
// the recording's own noise floor, so a steady background (hiss, a room,
// noise 20 dB under the voice) is a pause and not speech.
class PauseDetector {
public:
    // `samples` are mono at kAnalysisRate.
    explicit PauseDetector(const std::vector<float> &samples);

    // The stretches of speech, split at every pause of at least
    // `minPauseUnits`; shorter gaps (a stop consonant, a breath) stay inside.
    std::vector<Span> speech(std::int64_t minPauseUnits) const;

    // Whether the unit at `unit` or one next to it is loud enough to be speech.
    bool speechAt(std::int64_t unit) const;

    // The level of the unit at `unit` (three units smoothed), in dB of full scale.
    float levelDb(std::int64_t unit) const { return m_levelDb[std::size_t(unit)]; }
    // The level most speech of the recording reaches (its 90th percentile).
    float speechLevelDb() const { return m_speechDb; }
    float noiseFloorDb() const { return m_floorDb; }
    float thresholdDb() const { return m_thresholdDb; }
    std::int64_t units() const { return std::int64_t(m_levelDb.size()); }

private:
    std::vector<float> m_levelDb; // one per position unit
    std::vector<bool> m_loud;     // above the threshold, isolated clicks removed
    float m_floorDb = -100.0f;
    float m_speechDb = -100.0f;
    float m_thresholdDb = -100.0f;
};

} // namespace orvalen::import
