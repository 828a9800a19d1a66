// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysis/comparison.h"

#include "analysis/loudness.h"
#include "analysis/timewarp.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace orvalen {

namespace {

// Pauses this close on the model's time line are the same pause.
constexpr double kPauseSlackSeconds = 0.05;

// Only the starts move earlier by kPauseSlackSeconds, so spans up to 50 ms apart still match:
// [1.0, 1.2] and [1.23, 1.5] overlap because 1.23 - 0.05 = 1.18 < 1.2.
bool overlaps(const TimeSpan &a, const TimeSpan &b)
{
    return a.start - kPauseSlackSeconds < b.end && b.start - kPauseSlackSeconds < a.end;
}

// The result is the frame count times the hop: frames 10 to 209 at hop 441 and 44100 Hz give 200 ×
// 0.01 = 2.0 s.
double speakingSeconds(const FrameAnalysis &frames, const SpeechActivity &speech)
{
    if (!speech.hasSpeech())
        return 0.0;
    return frames.frameSeconds(speech.lastFrame + 1) - frames.frameSeconds(speech.firstFrame);
}

// Matching is many-to-many and nothing is used up, so one long pause can cover several on the
// other side. Unmatched take pauses become extra; unmatched model pauses become missing.
void comparePauses(Comparison &c)
{
    std::vector<TimeSpan> takeOnModel;
    // This needs takeToModel already filled; if it is empty, every pause maps to [0, 0].
    for (const TimeSpan &p : c.takeSpeech.pauses)
        takeOnModel.push_back({c.modelSecondsAt(p.start), c.modelSecondsAt(p.end)});
    for (std::size_t k = 0; k < takeOnModel.size(); ++k) {
        const bool inModel = std::any_of(c.modelSpeech.pauses.begin(), c.modelSpeech.pauses.end(),
                                         [&](const TimeSpan &m) { return overlaps(m, takeOnModel[k]); });
        if (!inModel)
            c.extraPauses.push_back({takeOnModel[k], c.takeSpeech.pauses[k].length()});
    }
    for (const TimeSpan &m : c.modelSpeech.pauses) {
        const bool inTake =
            std::any_of(takeOnModel.begin(), takeOnModel.end(), [&](const TimeSpan &t) { return overlaps(m, t); });
        if (!inTake)
            c.missingPauses.push_back({m, m.length()});
    }
}

} // namespace

// Inverts frameSeconds to a fractional take frame, clamps it to the path and interpolates between
// model frames. At 16 kHz, hop 160 and window 512, 1.0 s gives 16256 / 160 - 1 = 100.6, so the
// result lies 60% of the way from takeToModel[100] to takeToModel[101].
double Comparison::modelSecondsAt(double takeSeconds) const
{
    if (takeToModel.empty())
        return 0.0;
    const double frame =
        std::clamp((takeSeconds * takeFrames.sampleRate + takeFrames.window / 2.0) / takeFrames.hop - 1.0, 0.0,
                   double(takeToModel.size() - 1));
    const auto below = std::size_t(frame);
    const std::size_t above = std::min(below + 1, takeToModel.size() - 1);
    const double t = frame - double(below);
    return modelFrames.frameSeconds(takeToModel[below] * (1.0 - t) + takeToModel[above] * t);
}

// lower_bound needs takeToModel to be non-decreasing, and past its end the last take frame is
// used. The max keeps the result at 0, since frameSeconds(0) is negative when window/2 exceeds
// hop.
double Comparison::takeSecondsAt(double modelSeconds) const
{
    if (takeToModel.empty())
        return 0.0;
    const double target = (modelSeconds * modelFrames.sampleRate + modelFrames.window / 2.0) / modelFrames.hop - 1.0;
    const auto it = std::lower_bound(takeToModel.begin(), takeToModel.end(), target);
    const auto frame = std::min<std::size_t>(std::size_t(it - takeToModel.begin()), takeToModel.size() - 1);
    return std::max(0.0, takeFrames.frameSeconds(double(frame)));
}

Comparison compareSignals(MonoSignal model, MonoSignal take)
{
    return compareWithModel(analyseModel(std::move(model)), std::move(take));
}

AnalysedModel analyseModel(MonoSignal model)
{
    AnalysedModel m;
    m.signal = std::move(model);
    m.frames = analyseFrames(m.signal);
    m.speech = findSpeech(m.frames);
    return m;
}

// Copies the model's parts so one AnalysedModel can serve many takes. The gain is measured before
// the take moves into c, and comparePauses runs last because it maps through takeToModel.
Comparison compareWithModel(const AnalysedModel &model, MonoSignal take)
{
    Comparison c;
    c.gainDb = matchingGainDb(model.signal, take);
    c.model = model.signal;
    c.take = std::move(take);
    c.modelFrames = model.frames;
    c.takeFrames = analyseFrames(c.take);
    c.modelSpeech = model.speech;
    c.takeSpeech = findSpeech(c.takeFrames);
    c.takeToModel = warpTakeOntoModel(c.takeFrames, c.modelFrames);
    c.modelSpeakingSeconds = speakingSeconds(c.modelFrames, c.modelSpeech);
    c.takeSpeakingSeconds = speakingSeconds(c.takeFrames, c.takeSpeech);
    c.modelPitchRange = pitchRangeSemitones(c.modelFrames);
    c.takePitchRange = pitchRangeSemitones(c.takeFrames);
    comparePauses(c);
    return c;
}

QFuture<ComparisonResult> compareFilesAsync(const QString &modelPath, std::int32_t start, std::int32_t end,
                                            const QString &takePath)
{
    // On any decode failure it returns at once with error filled and a default comparison; the
    // take is always decoded whole.
    return QtConcurrent::run([modelPath, start, end, takePath]() {
        ComparisonResult result;
        auto model = decodeMono(modelPath, start, end, &result.error);
        if (!model)
            return result;
        auto take = decodeMono(takePath, 0, -1, &result.error);
        if (!take)
            return result;
        result.comparison = compareSignals(std::move(*model), std::move(*take));
        return result;
    });
}

} // namespace orvalen
