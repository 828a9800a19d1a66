// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "analysis/frames.h"

#include <vector>

namespace orvalen {

// A stretch of time in seconds.
struct TimeSpan {
    double start = 0.0;
    double end = 0.0;
    double length() const { return end - start; }
};

// Where a signal speaks, by the pause detector with a take's rules
// (PauseRules::take()) on the frames' levels: the frames loud enough to be
// speech, and the pauses between its first and last word. A pause is a
// quiet stretch of at least kMinPauseSeconds; the silence before the first
// word and after the last is not a pause.
struct SpeechActivity {
    static constexpr double kMinPauseSeconds = 0.15;

    int firstFrame = -1; // -1: no speech at all
    int lastFrame = -1;
    std::vector<TimeSpan> pauses; // seconds of the signal
    std::vector<bool> speaking;   // per frame

    bool hasSpeech() const { return firstFrame >= 0; }
};

SpeechActivity findSpeech(const FrameAnalysis &frames);

// Pitch range in semitones: the spread between the 10th and the 90th
// percentile of the voiced frames, so a stray octave error does not widen it.
// 0 with fewer than a handful of voiced frames.
double pitchRangeSemitones(const FrameAnalysis &frames);

} // namespace orvalen
