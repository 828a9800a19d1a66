// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvalen {

// A stretch of audio in position units, end exclusive.
struct Span {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t length() const { return end - start; }
};

// Where a level counts as speech. The threshold is the highest of the bounds
// that are on.
struct PauseRules {
    // Above the recording's noise floor (its 5th percentile) by `noiseMarginDb`,
    // or by `noiseMarginShare` of the way up to its speech level (the 90th
    // percentile) where that is more: a steady background (hiss, a room,
    // noise 20 dB under the voice) is then a pause and not speech.
    bool aboveNoiseFloor = true;
    float noiseMarginDb = 6.0f;
    float noiseMarginShare = 0.3f;
    // Within this of the loudest level; 0: no such bound.
    float belowLoudestDb = 0.0f;
    // Never speech at or under this level (dBFS).
    float floorDb = -200.0f;
    // Loud runs shorter than this (units) are clicks, not speech.
    std::int64_t minSpeechUnits = 6;

    // A recording to import: speech against its own noise floor.
    static PauseRules recording() { return {}; }
    // A take or a model sentence: a short clip, mostly speech, where a
    // noise floor cannot be told from the quieter words; speech comes within
    // 30 dB of the loudest moment and above a floor that keeps a quiet
    // room's noise from counting as a voice.
    static PauseRules take() { return {false, 0.0f, 0.0f, 30.0f, -55.0f, 1}; }
};

// Speech and pauses told apart by the level of each position unit.
class PauseDetector {
public:
    // `samples` are mono at `sampleRate`; each unit's level is its power,
    // three units smoothed.
    explicit PauseDetector(const std::vector<float> &samples, int sampleRate = 16000,
                           const PauseRules &rules = PauseRules::recording());
    // The levels are given, one per unit (dBFS).
    PauseDetector(std::vector<float> levelDb, const PauseRules &rules);

    // The stretches of speech, split at every pause of at least
    // `minPauseUnits`; shorter gaps (a stop consonant, a breath) stay inside.
    std::vector<Span> speech(std::int64_t minPauseUnits) const;

    // Whether the unit at `unit` is loud enough to be speech.
    bool loud(std::int64_t unit) const { return m_loud[std::size_t(unit)]; }
    // Whether the unit at `unit` or one next to it is loud enough to be speech.
    bool speechAt(std::int64_t unit) const;

    // The level of the unit at `unit`, in dB of full scale.
    float levelDb(std::int64_t unit) const { return m_levelDb[std::size_t(unit)]; }
    // The level most speech of the recording reaches (its 90th percentile).
    float speechLevelDb() const { return m_speechDb; }
    float noiseFloorDb() const { return m_floorDb; }
    float thresholdDb() const { return m_thresholdDb; }
    std::int64_t units() const { return std::int64_t(m_levelDb.size()); }

private:
    void classify(const PauseRules &rules);

    std::vector<float> m_levelDb; // one per position unit
    std::vector<bool> m_loud;     // above the threshold, clicks removed
    float m_floorDb = -100.0f;
    float m_speechDb = -100.0f;
    float m_thresholdDb = -100.0f;
};

} // namespace orvalen
