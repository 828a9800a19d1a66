// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "analysis/monosignal.h"

#include <array>
#include <vector>

namespace orvalen {

// What the analysis knows of a signal, frame by frame: one frame per 10 ms
// hop (a position unit, rounded to whole samples), each describing the
// analysis window centred on its time.
struct FrameAnalysis {
    static constexpr int kCoefficients = 13;
    using Features = std::array<float, kCoefficients>;

    int sampleRate = 0;
    int hop = 0;    // samples between frames
    int window = 0; // samples of the spectral window
    std::vector<Features> mfcc;
    std::vector<float> levelDb;   // RMS of the window, dBFS
    std::vector<float> semitones; // pitch as a MIDI note number; NaN where unvoiced
    std::vector<float> low, high; // sample peaks of each hop, for drawing

    int frameCount() const { return int(levelDb.size()); }
    double hopSeconds() const { return sampleRate > 0 ? double(hop) / sampleRate : 0.0; }
    // The centre of frame i's window, in seconds from the signal's start.
    double frameSeconds(double frame) const;
    // The frame whose window is centred nearest to `seconds`.
    int frameAt(double seconds) const;
};

// MFCC over aubio's phase vocoder, pitch by aubio's YIN (the FFT-computed
// "yinfast": Debian's aubio 0.4.9 gives yinfft no confidence, so voiced and
// unvoiced frames could not be told apart), level and peaks.
// Slow for long signals: call it on a worker.
FrameAnalysis analyseFrames(const MonoSignal &signal);

} // namespace orvalen
