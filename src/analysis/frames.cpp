// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysis/frames.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvalen {

namespace {

// YIN's own confidence below this is noise or a breath, not a voice.
constexpr float kVoicedConfidence = 0.7f;
// Quieter windows are not voiced, whatever the estimator says.
constexpr float kVoicedFloorDb = -45.0f;
constexpr float kSilenceDb = -120.0f;
// Speech pitch lies here; outside it an estimate is an octave error or noise.
constexpr float kLowestHz = 50.0f;
constexpr float kHighestHz = 1000.0f;

int powerOfTwoBelow(double n)
{
    int p = 64;
    while (p * 2 <= n)
        p *= 2;
    return p;
}

// The aubio objects of one pass, released together.
struct AubioPass {
    fvec_t *hopBlock = nullptr;
    cvec_t *spectrum = nullptr;
    fvec_t *coefficients = nullptr;
    fvec_t *pitchOut = nullptr;
    aubio_pvoc_t *pvoc = nullptr;
    aubio_mfcc_t *mfcc = nullptr;
    aubio_pitch_t *pitch = nullptr;

    AubioPass(int window, int pitchWindow, int hop, int rate)
        : hopBlock(new_fvec(uint_t(hop))), spectrum(new_cvec(uint_t(window))),
          coefficients(new_fvec(FrameAnalysis::kCoefficients)), pitchOut(new_fvec(1)),
          pvoc(new_aubio_pvoc(uint_t(window), uint_t(hop))),
          mfcc(new_aubio_mfcc(uint_t(window), 40, FrameAnalysis::kCoefficients, uint_t(rate))),
          pitch(new_aubio_pitch("yinfast", uint_t(pitchWindow), uint_t(hop), uint_t(rate)))
    {
        if (pitch) {
            aubio_pitch_set_unit(pitch, "Hz");
            aubio_pitch_set_silence(pitch, kVoicedFloorDb);
        }
    }
    ~AubioPass()
    {
        if (pitch)
            del_aubio_pitch(pitch);
        if (mfcc)
            del_aubio_mfcc(mfcc);
        if (pvoc)
            del_aubio_pvoc(pvoc);
        del_fvec(pitchOut);
        del_fvec(coefficients);
        del_cvec(spectrum);
        del_fvec(hopBlock);
    }
    AubioPass(const AubioPass &) = delete;
    AubioPass &operator=(const AubioPass &) = delete;
    bool valid() const { return pvoc && mfcc && pitch; }
};

} // namespace

double FrameAnalysis::frameSeconds(double frame) const
{
    // aubio's output for a hop describes the window that ends with it.
    return sampleRate > 0 ? ((frame + 1.0) * hop - window / 2.0) / sampleRate : 0.0;
}

int FrameAnalysis::frameAt(double seconds) const
{
    if (hop <= 0 || levelDb.empty())
        return 0;
    const double frame = (seconds * sampleRate + window / 2.0) / hop - 1.0;
    return std::clamp(int(std::lround(frame)), 0, frameCount() - 1);
}

FrameAnalysis analyseFrames(const MonoSignal &signal)
{
    FrameAnalysis out;
    if (signal.sampleRate <= 0)
        return out;
    out.sampleRate = signal.sampleRate;
    out.hop = std::max(1, int(std::lround(signal.sampleRate / 100.0)));
    // About 25 ms for the spectrum; two periods of a low voice for the pitch.
    out.window = powerOfTwoBelow(signal.sampleRate * 0.032);
    const int pitchWindow = powerOfTwoBelow(signal.sampleRate * 0.05);
    AubioPass pass(out.window, pitchWindow, out.hop, out.sampleRate);
    if (!pass.valid())
        return out;

    // Trailing hops so the last samples reach the middle of a window.
    const std::size_t total = signal.samples.size();
    const std::size_t frames = (total + std::size_t(out.window / 2) + std::size_t(out.hop) - 1) / std::size_t(out.hop);
    out.mfcc.reserve(frames);
    out.levelDb.reserve(frames);
    out.semitones.reserve(frames);
    std::vector<float> history(std::size_t(out.window), 0.0f); // the window's samples, for its level
    double energy = 0.0;
    std::size_t historyPos = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        float lo = 0.0f, hi = 0.0f;
        for (int k = 0; k < out.hop; ++k) {
            const std::size_t i = f * std::size_t(out.hop) + std::size_t(k);
            const float s = i < total ? signal.samples[i] : 0.0f;
            pass.hopBlock->data[k] = s;
            lo = std::min(lo, s);
            hi = std::max(hi, s);
            float &old = history[historyPos];
            energy += double(s) * s - double(old) * old;
            old = s;
            historyPos = (historyPos + 1) % history.size();
        }
        out.low.push_back(lo);
        out.high.push_back(hi);
        const double meanSquare = std::max(0.0, energy) / out.window;
        const float level = meanSquare > 1e-12 ? float(10.0 * std::log10(meanSquare)) : kSilenceDb;
        out.levelDb.push_back(level);

        aubio_pvoc_do(pass.pvoc, pass.hopBlock, pass.spectrum);
        aubio_mfcc_do(pass.mfcc, pass.spectrum, pass.coefficients);
        FrameAnalysis::Features features{};
        for (int c = 0; c < FrameAnalysis::kCoefficients; ++c)
            features[std::size_t(c)] = std::isfinite(pass.coefficients->data[c]) ? pass.coefficients->data[c] : 0.0f;
        out.mfcc.push_back(features);

        aubio_pitch_do(pass.pitch, pass.hopBlock, pass.pitchOut);
        const float hz = pass.pitchOut->data[0];
        const bool voiced = level > kVoicedFloorDb && aubio_pitch_get_confidence(pass.pitch) >= kVoicedConfidence
                            && hz >= kLowestHz && hz <= kHighestHz;
        out.semitones.push_back(voiced ? float(69.0 + 12.0 * std::log2(hz / 440.0))
                                       : std::numeric_limits<float>::quiet_NaN());
    }
    // The pitch window is longer than the spectral one: its frames describe
    // an older centre. Shift them to the common frame times.
    const int lag = std::lround((pitchWindow - out.window) / 2.0 / out.hop);
    if (lag > 0 && int(out.semitones.size()) > lag) {
        out.semitones.erase(out.semitones.begin(), out.semitones.begin() + lag);
        out.semitones.insert(out.semitones.end(), std::size_t(lag), std::numeric_limits<float>::quiet_NaN());
    }
    return out;
}

} // namespace orvalen
