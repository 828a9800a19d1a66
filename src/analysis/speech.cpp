// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysis/speech.h"

#include <algorithm>
#include <cmath>

namespace orvalen {

namespace {
// Speech is what comes within this of the loudest window, above a floor
// that keeps a quiet room's noise from counting as a voice.
constexpr float kBelowLoudestDb = 30.0f;
constexpr float kFloorDb = -55.0f;
} // namespace

SpeechActivity findSpeech(const FrameAnalysis &frames)
{
    SpeechActivity out;
    const int n = frames.frameCount();
    out.speaking.assign(std::size_t(n), false);
    if (n == 0)
        return out;
    const float loudest = *std::max_element(frames.levelDb.begin(), frames.levelDb.end());
    const float threshold = std::max(loudest - kBelowLoudestDb, kFloorDb);
    for (int i = 0; i < n; ++i) {
        if (frames.levelDb[std::size_t(i)] > threshold) {
            out.speaking[std::size_t(i)] = true;
            if (out.firstFrame < 0)
                out.firstFrame = i;
            out.lastFrame = i;
        }
    }
    if (!out.hasSpeech())
        return out;
    const int minFrames = int(std::ceil(SpeechActivity::kMinPauseSeconds / frames.hopSeconds()));
    int quietFrom = -1;
    for (int i = out.firstFrame; i <= out.lastFrame; ++i) {
        if (!out.speaking[std::size_t(i)]) {
            if (quietFrom < 0)
                quietFrom = i;
        } else if (quietFrom >= 0) {
            if (i - quietFrom >= minFrames)
                out.pauses.push_back({frames.frameSeconds(quietFrom), frames.frameSeconds(i)});
            quietFrom = -1;
        }
    }
    return out;
}

double pitchRangeSemitones(const FrameAnalysis &frames)
{
    std::vector<float> voiced;
    for (float s : frames.semitones)
        if (!std::isnan(s))
            voiced.push_back(s);
    if (voiced.size() < 5)
        return 0.0;
    std::sort(voiced.begin(), voiced.end());
    const auto pick = [&](double q) { return voiced[std::size_t(std::lround(q * double(voiced.size() - 1)))]; };
    return double(pick(0.9) - pick(0.1));
}

} // namespace orvalen
