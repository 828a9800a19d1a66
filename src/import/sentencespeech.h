// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace orvalen::import {

// Why a sentence's speech could not be told from the silence around it; the
// sentence is then played from mark to mark.
enum class SpeechTrouble {
    None,
    NoSpeech,     // nothing loud enough between the marks
    RunsIntoMark, // speech at a mark: a word may be cut, or run over from the next sentence
    Quiet,        // far quieter than the rest of the recording
};

// Where a sentence speaks, between its two marks, in position units: from
// the first unit of speech to the unit after its last. Both are 0 when the
// speech was not found (trouble says why).
struct SentenceSpeech {
    std::int64_t onset = 0;
    std::int64_t end = 0;
    SpeechTrouble trouble = SpeechTrouble::NoSpeech;

    bool found() const { return trouble == SpeechTrouble::None; }
};

// A sentence this far below the recording's usual speech level is not trusted
// to be told from its noise.
inline constexpr float kQuietSentenceDb = 20.0f;

// The speech of each sentence of a recording (mono at kAnalysisRate) whose
// sentences end at `ends` (position units, ascending; sentence k runs from
// the end of sentence k - 1, or 0, to ends[k]). Loudness is judged by the
// import's pause detector over the whole recording, so every sentence is
// measured against the same noise floor and the same speech level.
std::vector<SentenceSpeech> findSentenceSpeech(const std::vector<float> &samples,
                                               const std::vector<std::int64_t> &ends);

// The same for stretches that need not follow each other (an imported
// course's sentences): each from its `start` to its `end`, position units.
struct Stretch {
    std::int64_t start = 0;
    std::int64_t end = 0;
};
std::vector<SentenceSpeech> findSpeechWithin(const std::vector<float> &samples, const std::vector<Stretch> &stretches);

// The trouble in a few words, for the course tool's reports and the tables.
QString speechTroubleText(SpeechTrouble trouble);

} // namespace orvalen::import
