// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysisaudio.h"

#include "player/engine/audiodecoder.h"
#include "player/engine/positionunits.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvalen::import {

namespace {

struct SwrFree {
    void operator()(SwrContext *c) const { swr_free(&c); }
};
using Resampler = std::unique_ptr<SwrContext, SwrFree>;

Resampler makeResampler(int channels, int rate)
{
    AVChannelLayout in;
    AVChannelLayout mono;
    av_channel_layout_default(&in, channels);
    av_channel_layout_default(&mono, 1);
    SwrContext *raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, kAnalysisRate, &in, AV_SAMPLE_FMT_S16, rate, 0, nullptr) < 0
        || swr_init(raw) < 0) {
        swr_free(&raw);
        return nullptr;
    }
    return Resampler(raw);
}

void convert(SwrContext *swr, const std::int16_t *in, int frames, std::vector<float> &out)
{
    const int room = swr_get_out_samples(swr, frames) + 32;
    const size_t old = out.size();
    out.resize(old + size_t(room));
    auto *outPtr = reinterpret_cast<std::uint8_t *>(out.data() + old);
    const auto *inPtr = reinterpret_cast<const std::uint8_t *>(in);
    const int got = swr_convert(swr, &outPtr, room, in ? &inPtr : nullptr, frames);
    out.resize(old + size_t(std::max(0, got)));
}

// More than this short of its header's length, a file was cut off: an
// MP3's header counts the encoder's delay and padding too (under 0.1 s).
constexpr std::int64_t kCutOffUnits = 100;

} // namespace

QString clockText(std::int64_t units)
{
    const std::int64_t hundredths = std::max<std::int64_t>(0, units);
    return QStringLiteral("%1:%2.%3")
        .arg(hundredths / 6000)
        .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

std::vector<float> unitPeaks(const std::vector<float> &samples)
{
    std::vector<float> peaks(samples.size() / kSamplesPerUnit + 1, 0.0f);
    for (size_t i = 0; i < samples.size(); ++i)
        peaks[i / kSamplesPerUnit] = std::max(peaks[i / kSamplesPerUnit], std::abs(samples[i]));
    return peaks;
}

AnalysisAudio decodeForAnalysis(const QString &path, const std::atomic<bool> &cancel,
                                const std::function<void(double)> &progress)
{
    AnalysisAudio audio;
    AudioDecoder decoder;
    if (!decoder.open(path)) {
        audio.error = QStringLiteral("%1: cannot decode the audio: %2").arg(path, decoder.errorString());
        return audio;
    }
    const PcmFormat format = decoder.format();
    const std::int64_t length = decoder.lengthFrames();
    audio.units = unitAtFrame(length, format.sampleRate);
    if (audio.units > kMaxPosition) {
        audio.error =
            QStringLiteral("%1: the audio is longer than 2 h 46 min, the longest the player can play").arg(path);
        return audio;
    }
    Resampler swr = makeResampler(format.channels, format.sampleRate);
    if (!swr) {
        audio.error = QStringLiteral("%1: cannot convert the audio from %2 Hz").arg(path).arg(format.sampleRate);
        return audio;
    }
    audio.samples.reserve(size_t(length * kAnalysisRate / std::max(1, format.sampleRate) + kAnalysisRate));
    constexpr std::int64_t kBlock = 16384;
    std::vector<std::int16_t> block(size_t(kBlock * format.channels));
    std::int64_t done = 0;
    while (!decoder.atEnd()) {
        if (cancel.load(std::memory_order_relaxed)) {
            audio.cancelled = true;
            audio.samples.clear();
            return audio;
        }
        const std::int64_t got = decoder.read(block.data(), kBlock);
        if (got <= 0)
            break;
        convert(swr.get(), block.data(), int(got), audio.samples);
        done += got;
        if (progress && length > 0)
            progress(double(done) / double(length));
    }
    convert(swr.get(), nullptr, 0, audio.samples);
    const std::int64_t declared = std::max(length, decoder.declaredFrames());
    if (unitAtFrame(declared, format.sampleRate) - unitAtFrame(done, format.sampleRate) > kCutOffUnits)
        audio.cutOff = {unitAtFrame(done, format.sampleRate), unitAtFrame(declared, format.sampleRate)};
    if (audio.samples.empty())
        audio.error = QStringLiteral("%1: the audio holds no sound").arg(path);
    return audio;
}

} // namespace orvalen::import
