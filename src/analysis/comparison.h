// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "analysis/frames.h"
#include "analysis/monosignal.h"
#include "analysis/speech.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <vector>

namespace orvalen {

// A pause one signal has where the other has none, placed in the model's time.
struct PauseDifference {
    TimeSpan inModel;     // where it falls on the model's time line
    double seconds = 0.0; // how long the pause is in the signal that has it
};

// A take set beside its model: what the comparison view draws and the
// numbers it shows. Times are seconds from the start of each signal.
struct Comparison {
    MonoSignal model;
    MonoSignal take;
    FrameAnalysis modelFrames;
    FrameAnalysis takeFrames;
    SpeechActivity modelSpeech;
    SpeechActivity takeSpeech;
    std::vector<double> takeToModel; // per take frame: the model frame it lines up with

    double modelSpeakingSeconds = 0.0; // first word to last word
    double takeSpeakingSeconds = 0.0;
    std::vector<PauseDifference> extraPauses;   // in the take, not in the model
    std::vector<PauseDifference> missingPauses; // in the model, not in the take
    double modelPitchRange = 0.0;               // semitones
    double takePitchRange = 0.0;
    double gainDb = 0.0; // brings the take to the model's loudness

    // The model time a take time lines up with, and the first take time that
    // lines up with a model time.
    double modelSecondsAt(double takeSeconds) const;
    double takeSecondsAt(double modelSeconds) const;
};

Comparison compareSignals(MonoSignal model, MonoSignal take);

// The model's half of a comparison, made once per sentence (ahead of the
// learner's first take of it) and set beside each take.
struct AnalysedModel {
    MonoSignal signal;
    FrameAnalysis frames;
    SpeechActivity speech;
};
AnalysedModel analyseModel(MonoSignal model);
Comparison compareWithModel(const AnalysedModel &model, MonoSignal take);

// Decodes and compares on a worker thread. The model is the span `start` to
// `end` (position units) of its file; the take is a whole file.
struct ComparisonResult {
    Comparison comparison;
    QString error; // empty on success
};
QFuture<ComparisonResult> compareFilesAsync(const QString &modelPath, std::int32_t start, std::int32_t end,
                                            const QString &takePath);

} // namespace orvalen
