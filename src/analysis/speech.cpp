// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysis/speech.h"

#include "analysis/pausedetector.h"

#include <algorithm>
#include <cmath>

namespace orvalen {

SpeechActivity findSpeech(const FrameAnalysis &frames)
{
    SpeechActivity out;
    const int n = frames.frameCount();
    out.speaking.assign(std::size_t(n), false);
    if (n == 0)
        return out;
    // One frame per position unit: the detector's units are the frames.
    const PauseDetector detector(frames.levelDb, PauseRules::take());
    // The pause length in frames, rounded up: with a 0.02 s hop, 0.15 s gives 7.5, so 8 frames.
    const int minFrames = int(std::ceil(SpeechActivity::kMinPauseSeconds / frames.hopSeconds()));
    const std::vector<Span> speech = detector.speech(minFrames);
    if (speech.empty())
        return out;
    // speaking copies loud(), so frames in a short gap inside a merged span stay false.
    // firstFrame, lastFrame and the pauses come from the merged spans instead.
    for (int i = 0; i < n; ++i)
        out.speaking[std::size_t(i)] = detector.loud(i);
    out.firstFrame = int(speech.front().start);
    // Spans are end exclusive, so the last speaking frame is one before the end.
    out.lastFrame = int(speech.back().end) - 1;
    // Only gaps between consecutive spans become pauses, converted to seconds through
    // frameSeconds.
    for (std::size_t k = 0; k + 1 < speech.size(); ++k)
        out.pauses.push_back(
            {frames.frameSeconds(double(speech[k].end)), frames.frameSeconds(double(speech[k + 1].start))});
    return out;
}

double pitchRangeSemitones(const FrameAnalysis &frames)
{
    std::vector<float> voiced;
    for (float s : frames.semitones)
        if (!std::isnan(s))
            voiced.push_back(s);
    // NaN marks an unvoiced frame. Fewer than 5 voiced frames give 0.
    if (voiced.size() < 5)
        return 0.0;
    std::sort(voiced.begin(), voiced.end());
    // The rank is rounded to the nearest index: with 11 voiced frames, 0.9 picks index 9 and 0.1
    // picks index 1.
    const auto pick = [&](double q) { return voiced[std::size_t(std::lround(q * double(voiced.size() - 1)))]; };
    return double(pick(0.9) - pick(0.1));
}

} // namespace orvalen
