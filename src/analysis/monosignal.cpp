// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysis/monosignal.h"

#include "player/engine/audiodecoder.h"
#include "player/engine/positionunits.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <QDir>

#include <algorithm>
#include <memory>

namespace orvalen {

namespace {

// swr_free takes the pointer's address so it can null it, so the deleter hands it its own copy.
struct SwrFree {
    void operator()(SwrContext *c) const { swr_free(&c); }
};
using Resampler = std::unique_ptr<SwrContext, SwrFree>;

// Mono floats from one rate to another.
Resampler makeResampler(int from, int to)
{
    // The same mono float layout is used on both sides, so only the rate changes.
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    SwrContext *raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, to, &mono, AV_SAMPLE_FMT_FLT, from, 0, nullptr) < 0
        || swr_init(raw) < 0) {
        swr_free(&raw);
        return nullptr;
    }
    return Resampler(raw);
}

// Resamples `in` (all of it; null flushes) onto the end of `out`.
void resample(SwrContext *swr, const float *in, int count, std::vector<float> &out)
{
    // Room is the bound for count more inputs plus the buffered delay, with 32 to spare. out grows
    // first, is written in place, then shrinks to what swr_convert reported; a negative error
    // counts as none.
    const int room = swr_get_out_samples(swr, count) + 32;
    const std::size_t old = out.size();
    out.resize(old + std::size_t(room));
    auto *outPtr = reinterpret_cast<std::uint8_t *>(out.data() + old);
    const auto *inPtr = reinterpret_cast<const std::uint8_t *>(in);
    const int got = swr_convert(swr, &outPtr, room, in ? &inPtr : nullptr, count);
    out.resize(old + std::size_t(std::max(0, got)));
}

} // namespace

// Position units become frames at the file's rate, clamped into the file, with end < 0 meaning the
// file's end. The span check runs before any seek or read, and fileRate, spanUnits and
// declaredUnits are set even on TooLong. Channels are averaged to floats and resampled only when
// the requested rate differs.
MonoDecode decodeMono(const QString &path, const MonoRequest &request)
{
    MonoDecode result;
    AudioDecoder decoder;
    if (!decoder.open(path)) {
        result.failure = MonoDecode::Failure::CannotOpen;
        result.reason = decoder.errorString();
        return result;
    }
    const PcmFormat format = decoder.format();
    const int rate = format.sampleRate;
    result.fileRate = rate;
    const std::int64_t length = decoder.lengthFrames();
    const std::int64_t first = std::clamp<std::int64_t>(framesAtUnit(std::max(request.start, 0), rate), 0, length);
    // last is kept at or after first, so the span is never negative.
    const std::int64_t last =
        request.end < 0 ? length : std::clamp<std::int64_t>(framesAtUnit(request.end, rate), first, length);
    result.spanUnits = unitAtFrame(last - first, rate);
    // Takes the larger of the length read and the length the header declares.
    result.declaredUnits = unitAtFrame(std::max(length, decoder.declaredFrames()), rate);
    if (result.spanUnits > request.maxUnits) {
        result.failure = MonoDecode::Failure::TooLong;
        return result;
    }
    if (first > 0 && !decoder.seek(first)) {
        result.failure = MonoDecode::Failure::CannotOpen;
        result.reason = decoder.errorString();
        return result;
    }
    // A rate of 0 or less keeps the file's rate and creates no resampler.
    const int outRate = request.sampleRate > 0 ? request.sampleRate : rate;
    Resampler swr;
    if (outRate != rate && !(swr = makeResampler(rate, outRate))) {
        result.failure = MonoDecode::Failure::CannotResample;
        return result;
    }
    MonoSignal &signal = result.signal;
    signal.sampleRate = outRate;
    // What the header says is only a hint: a minute at most is set aside
    // ahead, the rest comes as it is decoded.
    signal.samples.reserve(
        std::size_t(std::min<std::int64_t>((last - first) * outRate / std::max(1, rate), std::int64_t(60) * outRate)));
    constexpr std::int64_t kBlock = 16384;
    std::vector<std::int16_t> block(std::size_t(kBlock * format.channels));
    std::vector<float> mixed;
    mixed.reserve(std::size_t(kBlock));
    // One factor both scales int16 and averages the channels: stereo 16384 and 16384 sum to 32768,
    // and times 1/65536 that is 0.5.
    const float scale = 1.0f / (32768.0f * float(format.channels));
    // To the end, the decoder says where that is: an index can fall short of
    // the sound.
    const bool toEnd = request.end < 0;
    std::int64_t done = 0;
    while (toEnd ? !decoder.atEnd() : done < last - first) {
        // Checked once per block; a cancel drops everything decoded so far.
        if (request.cancel && request.cancel->load(std::memory_order_relaxed)) {
            result.failure = MonoDecode::Failure::Cancelled;
            signal.samples = {};
            return result;
        }
        const std::int64_t want = toEnd ? kBlock : std::min<std::int64_t>(last - first - done, kBlock);
        const std::int64_t got = decoder.read(block.data(), want);
        // A failed or empty read ends the loop early and can leave decodedUnits below spanUnits.
        if (got <= 0)
            break;
        mixed.clear();
        for (std::int64_t f = 0; f < got; ++f) {
            int sum = 0;
            for (int c = 0; c < format.channels; ++c)
                sum += block[std::size_t(f * format.channels + c)];
            mixed.push_back(float(sum) * scale);
        }
        if (swr)
            resample(swr.get(), mixed.data(), int(got), signal.samples);
        else
            signal.samples.insert(signal.samples.end(), mixed.begin(), mixed.end());
        done += got;
        // The guard avoids dividing by an empty span.
        if (request.progress && last > first)
            request.progress(double(done) / double(last - first));
    }
    // Flushes the samples the resampler still holds.
    if (swr)
        resample(swr.get(), nullptr, 0, signal.samples);
    // Counts input frames at the file's rate, not output samples.
    result.decodedUnits = unitAtFrame(done, rate);
    return result;
}

// Only the span is set on the request, so there is no resampling, cancel or progress. TooLong gets
// its own message built from the native path, spanUnits / 100 and kMaxMonoSeconds. Other failures
// pass the reason on, and a null error just gets nullopt.
std::optional<MonoSignal> decodeMono(const QString &path, std::int32_t start, std::int32_t end, QString *error)
{
    MonoRequest request;
    request.start = start;
    request.end = end;
    MonoDecode decoded = decodeMono(path, request);
    if (decoded.ok())
        return std::move(decoded.signal);
    if (error) {
        if (decoded.failure == MonoDecode::Failure::TooLong)
            *error = QStringLiteral("%1 太长（文件头标明 %2 秒，最多 %3 秒），文件可能已损坏。")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(decoded.spanUnits / 100)
                         .arg(kMaxMonoSeconds);
        else
            *error = decoded.reason;
    }
    return std::nullopt;
}

} // namespace orvalen
