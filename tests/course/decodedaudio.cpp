// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "decodedaudio.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <memory>

namespace orvalen::test {

namespace {

// Deleters for unique_ptr. The FFmpeg free functions take a pointer to the pointer, so each
// deleter passes the address of its own copy.
struct FormatClose {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFree {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct SwrFree {
    void operator()(SwrContext *s) const { swr_free(&s); }
};

// The buffer starts zeroed, so the text is terminated within its fixed size.
QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

// Opens and probes the file, picks the best audio stream, and fills codec, rate and header
// duration. With withSamples false it stops there. Otherwise it feeds every packet of that stream
// to the decoder, draining frames after each packet and once more after the final flush. Each
// frame is converted to packed mono float at its own rate and appended. Every error names the
// path.
bool decodeAudio(const QString &path, bool withSamples, DecodedAudio *out, QString *error)
{
    AVFormatContext *rawFormat = nullptr;
    int rc = avformat_open_input(&rawFormat, QFile::encodeName(path).constData(), nullptr, nullptr);
    // On failure avformat_open_input frees the context itself, so it is wrapped for closing only
    // after success.
    if (rc < 0) {
        *error = QStringLiteral("%1: %2").arg(path, avError(rc));
        return false;
    }
    std::unique_ptr<AVFormatContext, FormatClose> format(rawFormat);
    if ((rc = avformat_find_stream_info(format.get(), nullptr)) < 0) {
        *error = QStringLiteral("%1: %2").arg(path, avError(rc));
        return false;
    }
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        *error = QStringLiteral("%1: no audio stream").arg(path);
        return false;
    }
    const AVStream *stream = format->streams[index];
    out->codec = QString::fromUtf8(avcodec_get_name(stream->codecpar->codec_id));
    out->rate = stream->codecpar->sample_rate;
    // The duration is in AV_TIME_BASE units (microseconds): 2,500,000 gives 2.5 seconds. An
    // unknown or zero duration gives 0.
    out->headerSeconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
    // The samples are cleared even when nothing is decoded, so a reused DecodedAudio never keeps
    // an earlier file's samples.
    out->samples.clear();
    if (!withSamples)
        return true;

    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, CodecFree> ctx(avcodec_alloc_context3(codec));
    if (!codec || !ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) {
        *error = QStringLiteral("%1: cannot open the decoder").arg(path);
        return false;
    }
    // The decoder is given the stream's time base for the timestamps on the packets it receives.
    ctx->pkt_timebase = stream->time_base;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        *error = QStringLiteral("%1: cannot open the decoder").arg(path);
        return false;
    }
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<SwrContext, SwrFree> swr;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);

    // EAGAIN means the decoder needs another packet and EOF means it is fully flushed. Both end
    // the drain without error.
    const auto drain = [&]() -> bool {
        for (;;) {
            const int got = avcodec_receive_frame(ctx.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0) {
                *error = QStringLiteral("%1: %2").arg(path, avError(got));
                return false;
            }
            // The converter is built from the first frame's layout, format and rate, then reused
            // for every later frame. Input and output rates are the same, so only the channel
            // layout and sample format change.
            if (!swr) {
                SwrContext *s = nullptr;
                if (swr_alloc_set_opts2(&s, &mono, AV_SAMPLE_FMT_FLT, frame->sample_rate, &frame->ch_layout,
                                        AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr)
                        < 0
                    || swr_init(s) < 0) {
                    swr_free(&s);
                    *error = QStringLiteral("%1: cannot convert the samples").arg(path);
                    return false;
                }
                swr.reset(s);
            }
            const size_t at = out->samples.size();
            // The buffer grows by the frame plus 256 spare samples, for output the converter may
            // have held back. It is then trimmed to the count actually written: for a 1152-sample
            // frame it grows by 1408 and keeps n. A negative n keeps nothing.
            out->samples.resize(at + size_t(frame->nb_samples) + 256);
            // The float vector is written through a byte pointer, which matches the single plane
            // of packed mono float output.
            auto *dst = reinterpret_cast<uint8_t *>(out->samples.data() + at);
            const int n = swr_convert(swr.get(), &dst, frame->nb_samples + 256,
                                      const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
            out->samples.resize(at + size_t(std::max(0, n)));
            av_frame_unref(frame.get());
        }
    };

    // A read error ends the loop the same way as the end of the file; the flush below still runs.
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            rc = avcodec_send_packet(ctx.get(), packet.get());
            // The packet is unreferenced at once after sending, whether or not the send succeeded,
            // so it can be reused for the next read.
            av_packet_unref(packet.get());
            if (rc < 0) {
                *error = QStringLiteral("%1: %2").arg(path, avError(rc));
                return false;
            }
            if (!drain())
                return false;
        } else {
            av_packet_unref(packet.get());
        }
    }
    // A null packet puts the decoder into draining, and the last drain collects the frames it
    // still holds.
    avcodec_send_packet(ctx.get(), nullptr);
    return drain();
}

// Widens left, then right, from `at` for as long as the neighbouring sample is quiet. For the
// samples {0.5, 0.01, 0.0, 0.02, 0.6} with threshold 0.05 and at 2, it gives begin 1 and end 4.
QuietRun quietRunAround(const std::vector<float> &samples, long long at, float threshold)
{
    const auto quiet = [&](long long i) { return std::fabs(samples[size_t(i)]) < threshold; };
    const long long size = (long long)samples.size();
    // An index out of range also gives the empty run at `at`, so a caller never indexes past the
    // vector.
    if (at < 0 || at >= size || !quiet(at))
        return {at, at};
    QuietRun run{at, at + 1};
    while (run.begin > 0 && quiet(run.begin - 1))
        --run.begin;
    while (run.end < size && quiet(run.end))
        ++run.end;
    return run;
}

} // namespace orvalen::test
