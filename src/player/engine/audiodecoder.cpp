// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/engine/audiodecoder.h"

#include "player/engine/enginelog.h"
#include "player/engine/packetscan.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

namespace orvalen {

namespace {

// LAME's encoder delay plus the MP3 decoder's own, for files whose header
// does not say (the usual case for MP3 written without a LAME/Info frame).
constexpr std::int64_t kLameDefaultDelay = 576 + 529;
// Consecutive packets that fail to decode before the stream is given up.
constexpr int kMaxFailures = 500;

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

void forwardLog(void *avcl, int level, const char *format, va_list args)
{
    if (level > AV_LOG_WARNING || !lcEngine().isDebugEnabled())
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    qCDebug(lcEngine) << "ffmpeg:" << QByteArray(line).trimmed();
}

// FFmpeg prints to stderr by default; damaged files would flood it.
void routeFfmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(forwardLog); });
}

std::uint32_t readLe32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool isPcm(AVCodecID id)
{
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

bool setError(QString *error, const QString &text)
{
    *error = text;
    return false;
}

// One pass over the packets of an MP3 stream: an index entry every
// kIndexStride packets, the frames they decode to, and the gapless delay and
// padding their side data carry.
PacketScan scanMp3Packets(AVFormatContext *format, int stream, int sampleRate, AVPacket *packet)
{
    PacketScan scan;
    const AVStream *st = format->streams[stream];
    const AVRational frameBase{1, sampleRate};
    std::int64_t count = 0;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            if (packet->pos < 0) {
                av_packet_unref(packet);
                scan.error = QStringLiteral("The file's packets have no positions");
                return scan;
            }
            if (count % kIndexStride == 0)
                scan.index.push_back({packet->pos, scan.frames});
            std::size_t size = 0;
            if (const std::uint8_t *sd = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
                sd && size >= 8) {
                if (count == 0) {
                    scan.skip = readLe32(sd);
                    scan.headerSaysDelay = true;
                }
                scan.padding += readLe32(sd + 4);
            }
            scan.frames += av_rescale_q(packet->duration, st->time_base, frameBase);
            ++count;
        }
        av_packet_unref(packet);
    }
    // A read error ends the scan as the end of the file would: what was read plays.
    if (count == 0) {
        scan.error = QStringLiteral("The file holds no sound");
        return scan;
    }
    scan.ok = true;
    return scan;
}

} // namespace

AudioDecoder::AudioDecoder() = default;

AudioDecoder::~AudioDecoder()
{
    close();
}

bool AudioDecoder::fail(const QString &message)
{
    close();
    m_error = message;
    qCDebug(lcEngine) << "open failed:" << message;
    return false;
}

void AudioDecoder::close()
{
    swr_free(&m_swr);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    m_stream = -1;
    m_out = {};
    m_inChannels = 0;
    m_inSampleFormat = -1;
    m_indexed = false;
    m_scan.reset();
    m_startSkip = m_length = m_declared = m_origin = m_preroll = 0;
    m_pending.clear();
    m_pendingPos = 0;
    m_silence = 0;
    m_produced = m_expectedFrame = 0;
    m_eof = m_draining = false;
}

bool AudioDecoder::openInput(const QString &path, AVFormatContext **format, int *stream, QString *error)
{
    // "file:" keeps a name like "http:x.mp3" a file name; the whitelist keeps
    // playlist-like formats from reaching anything but local files.
#ifdef Q_OS_WIN
    const QByteArray url = "file:" + path.toUtf8();
#else
    const QByteArray url = "file:" + QFile::encodeName(path);
#endif
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(format, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return setError(error,
                        QStringLiteral("%1 is not a sound file that can be read (%2)").arg(path, ffmpegError(opened)));
    if (const int r = avformat_find_stream_info((*format), nullptr); r < 0)
        return setError(error, QStringLiteral("%1 cannot be read (%2)").arg(path, ffmpegError(r)));
    *stream = av_find_best_stream((*format), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (*stream < 0)
        return setError(error, QStringLiteral("%1 holds no sound").arg(path));
    for (unsigned i = 0; i < (*format)->nb_streams; ++i)
        (*format)->streams[i]->discard = int(i) == *stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    return true;
}

bool AudioDecoder::open(const QString &path, IndexReading reading)
{
    close();
    m_error.clear();
    routeFfmpegLog();

    const QFileInfo info(path);
    if (path.isEmpty())
        return fail(QStringLiteral("No file was given"));
    if (!info.exists())
        return fail(QStringLiteral("%1 does not exist").arg(path));
    if (info.isDir())
        return fail(QStringLiteral("%1 is a folder, not a sound file").arg(path));
    if (!info.isReadable())
        return fail(QStringLiteral("%1 cannot be read").arg(path));
    if (info.size() == 0)
        return fail(QStringLiteral("%1 is empty").arg(path));

    if (!openInput(path, &m_format, &m_stream, &m_error))
        return fail(m_error);

    const AVCodecParameters *par = m_format->streams[m_stream]->codecpar;
    if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
        return fail(QStringLiteral("%1 holds no sound that can be played").arg(path));
    m_inChannels = par->ch_layout.nb_channels;
    m_out = {par->sample_rate, std::min(m_inChannels, 2)};
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame)
        return fail(QStringLiteral("Out of memory"));
    m_declared = headerLength();

    m_indexed = std::strcmp(m_format->iformat->name, "mp3") == 0;
    std::shared_ptr<const PacketScan> scan;
    if (m_indexed) {
        m_format->max_index_size = 16 * 1024; // our own index serves the seeks; FFmpeg's would only take memory
        // A scan made ahead of time (or at an earlier opening) serves as it is.
        scan = PacketScanCache::instance().stored(path);
        if (!scan && (reading == IndexReading::AtOpen || info.size() <= kInlineScanBytes)) {
            scan = PacketScanCache::instance().find(path); // one under way
            if (!scan) {
                auto fresh =
                    std::make_shared<PacketScan>(scanMp3Packets(m_format, m_stream, m_out.sampleRate, m_packet));
                if (fresh->ok)
                    PacketScanCache::instance().store(path, fresh);
                scan = std::move(fresh);
            }
        }
    } else if (!measureByTimestamps()) {
        return false;
    }
    if (!openCodec())
        return false;

    if (m_indexed && !scan) {
        // The index comes later; that the file decodes is known now.
        if (!probeFirstFrame())
            return fail(QStringLiteral("%1 holds no sound that can be decoded").arg(path));
        qCDebug(lcEngine) << "opened" << path << "without its index yet";
        return true;
    }
    if (m_indexed && !adoptIndex(std::move(scan)))
        return fail(m_error);

    // Decode the first frame: a file that yields none is no sound file.
    if (!seek(0))
        return false;
    if (m_length <= 0 || (!decodeMore() && m_silence == 0))
        return fail(QStringLiteral("%1 holds no sound that can be decoded").arg(path));
    qCDebug(lcEngine) << "opened" << path << m_format->iformat->name << m_out.sampleRate << "Hz" << m_out.channels
                      << "ch" << m_length << "frames, delay" << m_startSkip
                      << (m_indexed ? "indexed" : "by timestamps");
    return true;
}

// Decodes from the first packet on without an index (packets numbered from
// frame 0, no delay removed), then forgets what it decoded: the reading
// state is set again by the first seek once the index is there.
bool AudioDecoder::probeFirstFrame()
{
    m_length = std::numeric_limits<std::int64_t>::max();
    m_startSkip = 0;
    m_nextPacketFrame = 0;
    m_expectPos = -1;
    const bool decoded = decodeMore() || m_silence > 0;
    m_length = 0;
    m_pending.clear();
    m_pendingPos = 0;
    m_silence = 0;
    m_produced = m_expectedFrame = 0;
    m_eof = true;
    m_draining = false;
    m_failures = 0;
    avcodec_flush_buffers(m_codec);
    return decoded;
}

std::int64_t AudioDecoder::startSkipOf(const PacketScan &scan) const
{
    if (scan.headerSaysDelay)
        return scan.skip;
    return m_format->streams[m_stream]->codecpar->codec_id == AV_CODEC_ID_MP3 ? kLameDefaultDelay : 0;
}

std::int64_t AudioDecoder::lengthOf(const PacketScan &scan) const
{
    if (!scan.ok || !m_format)
        return 0;
    return std::max<std::int64_t>(0, scan.frames - startSkipOf(scan) - scan.padding);
}

bool AudioDecoder::adoptIndex(std::shared_ptr<const PacketScan> scan)
{
    if (!m_format || !m_indexed || !scan)
        return false;
    if (!scan->ok) {
        m_error = scan->error;
        return false;
    }
    if (lengthOf(*scan) <= 0) {
        m_error = QStringLiteral("The file holds no sound that can be decoded");
        return false;
    }
    m_startSkip = startSkipOf(*scan);
    m_length = lengthOf(*scan);
    m_scan = std::move(scan);
    return true;
}

PacketScan AudioDecoder::scanFile(const QString &path)
{
    PacketScan scan;
    AVFormatContext *format = nullptr;
    int stream = -1;
    AVPacket *packet = av_packet_alloc();
    if (!packet) {
        scan.error = QStringLiteral("Out of memory");
    } else if (openInput(path, &format, &stream, &scan.error)) {
        if (std::strcmp(format->iformat->name, "mp3") == 0)
            scan = scanMp3Packets(format, stream, format->streams[stream]->codecpar->sample_rate, packet);
        else
            scan.error = QStringLiteral("%1 is not an MP3 file").arg(path);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return scan;
}

std::shared_ptr<const PacketScan> AudioDecoder::readIndex(const QString &path)
{
    routeFfmpegLog();
    PacketScanCache &cache = PacketScanCache::instance();
    for (;;) {
        if (auto scan = cache.find(path))
            return scan;
        if (!cache.claim(path))
            continue; // another thread began a scan since: wait for it
        auto scan = std::make_shared<const PacketScan>(scanFile(path));
        if (scan->ok)
            cache.store(path, scan);
        else
            cache.abandon(path);
        return scan;
    }
}

void AudioDecoder::prefetch(const QString &path)
{
    if (!PacketScanCache::instance().claim(path))
        return;
    // A pool of their own, so a scan of a long file never holds a thread
    // the window's work waits for; destroyed at exit, it waits for them.
    static QThreadPool scans;
    scans.start([path] {
        routeFfmpegLog();
        auto scan = std::make_shared<const PacketScan>(scanFile(path));
        if (scan->ok)
            PacketScanCache::instance().store(path, std::move(scan));
        else
            PacketScanCache::instance().abandon(path);
    });
}

std::int64_t AudioDecoder::headerLength() const
{
    // A length guessed from the bit rate and the file's size says nothing
    // about whether the file is whole.
    if (m_format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return 0;
    const AVStream *st = m_format->streams[m_stream];
    const AVRational frameBase{1, m_out.sampleRate};
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        return av_rescale_q(st->duration, st->time_base, frameBase);
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        return av_rescale_q(m_format->duration, AVRational{1, AV_TIME_BASE}, frameBase);
    return 0;
}

bool AudioDecoder::measureByTimestamps()
{
    const AVStream *st = m_format->streams[m_stream];
    const AVRational frameBase{1, m_out.sampleRate};
    m_origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
        m_length = av_rescale_q(st->duration, st->time_base, frameBase);
    } else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0) {
        // Not AV_TIME_BASE_Q: that is a C compound literal, which C++ lacks.
        m_length = av_rescale_q(m_format->duration, AVRational{1, AV_TIME_BASE}, frameBase);
    } else {
        // No duration in the header: count the packets once.
        std::int64_t end = 0;
        while (av_read_frame(m_format, m_packet) >= 0) {
            if (m_packet->stream_index == m_stream && m_packet->pts != AV_NOPTS_VALUE)
                end = std::max(end,
                               av_rescale_q(m_packet->pts - m_origin + m_packet->duration, st->time_base, frameBase));
            av_packet_unref(m_packet);
        }
        m_length = end;
    }
    m_preroll =
        isPcm(st->codecpar->codec_id) ? 0 : std::max<std::int64_t>(st->codecpar->seek_preroll, m_out.sampleRate / 5);
    return true;
}

bool AudioDecoder::openCodec()
{
    const AVStream *st = m_format->streams[m_stream];
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return fail(QStringLiteral("The file's sound format (%1) cannot be decoded")
                        .arg(QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id))));
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec || avcodec_parameters_to_context(m_codec, st->codecpar) < 0)
        return fail(QStringLiteral("Out of memory"));
    // Indexed packets carry our own frame counts as timestamps.
    m_codec->pkt_timebase = m_indexed ? AVRational{1, m_out.sampleRate} : st->time_base;
    if (const int r = avcodec_open2(m_codec, codec, nullptr); r < 0)
        return fail(QStringLiteral("The sound cannot be decoded (%1)").arg(ffmpegError(r)));
    return true;
}

bool AudioDecoder::configureResampler()
{
    AVChannelLayout in{};
    if (av_channel_layout_copy(&in, &m_frame->ch_layout) < 0)
        return false;
    if (in.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, in.nb_channels);
    AVChannelLayout out{};
    av_channel_layout_default(&out, m_out.channels);
    const int r = swr_alloc_set_opts2(&m_swr, &out, AV_SAMPLE_FMT_S16, m_out.sampleRate, &in,
                                      AVSampleFormat(m_frame->format), m_out.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (r < 0 || swr_init(m_swr) < 0) {
        swr_free(&m_swr);
        return false;
    }
    m_inSampleFormat = m_frame->format;
    return true;
}

bool AudioDecoder::seek(std::int64_t frame)
{
    if (!isOpen())
        return false;
    if (!hasIndex()) {
        m_error = QStringLiteral("The file's packet index is not read yet");
        return false;
    }
    frame = std::clamp<std::int64_t>(frame, 0, m_length);
    m_pending.clear();
    m_pendingPos = 0;
    m_silence = 0;
    m_produced = m_expectedFrame = frame;
    m_eof = m_draining = false;
    m_failures = 0;
    avcodec_flush_buffers(m_codec);
    if (frame >= m_length) {
        m_eof = true;
        return true;
    }
    int r = 0;
    if (m_indexed) {
        const IndexPoint &from = m_scan->index[planSeek(m_scan->index, frame + m_startSkip)];
        r = av_seek_frame(m_format, -1, from.bytePos, AVSEEK_FLAG_BYTE);
        m_nextPacketFrame = from.frame;
        m_expectPos = from.bytePos;
    } else {
        const AVStream *st = m_format->streams[m_stream];
        const std::int64_t ts = m_origin
                                + av_rescale_q(std::max<std::int64_t>(0, frame - m_preroll),
                                               AVRational{1, m_out.sampleRate}, st->time_base);
        r = av_seek_frame(m_format, m_stream, ts, AVSEEK_FLAG_BACKWARD);
        if (r < 0)
            r = avformat_seek_file(m_format, m_stream, INT64_MIN, ts, ts, 0);
    }
    if (r < 0) {
        m_error = QStringLiteral("Seeking failed (%1)").arg(ffmpegError(r));
        m_eof = true;
        return false;
    }
    return true;
}

bool AudioDecoder::atEnd() const
{
    return m_eof && m_silence == 0 && m_pendingPos >= m_pending.size();
}

std::int64_t AudioDecoder::read(std::int16_t *out, std::int64_t maxFrames)
{
    if (!isOpen() || !hasIndex())
        return 0;
    const int channels = m_out.channels;
    std::int64_t done = 0;
    while (done < maxFrames) {
        if (m_silence > 0) {
            const std::int64_t n = std::min(m_silence, maxFrames - done);
            std::fill_n(out + done * channels, n * channels, std::int16_t(0));
            m_silence -= n;
            done += n;
            continue;
        }
        const auto avail = std::int64_t(m_pending.size() - m_pendingPos) / channels;
        if (avail > 0) {
            const std::int64_t n = std::min(avail, maxFrames - done);
            std::memcpy(out + done * channels, m_pending.data() + m_pendingPos,
                        std::size_t(n * channels) * sizeof(std::int16_t));
            m_pendingPos += std::size_t(n * channels);
            done += n;
            continue;
        }
        if (!decodeMore())
            break;
    }
    return done;
}

// Queues the next decoded frame (and any silence before it). Called only when
// the queue is empty, so the queue stays in order. False at the end.
bool AudioDecoder::decodeMore()
{
    m_pending.clear();
    m_pendingPos = 0;
    while (!m_eof) {
        if (m_produced >= m_length) {
            m_eof = true;
            break;
        }
        int r = avcodec_receive_frame(m_codec, m_frame);
        if (r == 0) {
            acceptFrame();
            av_frame_unref(m_frame);
            if (m_silence > 0 || !m_pending.empty())
                return true;
            if (m_failures > kMaxFailures)
                m_eof = true;
            continue;
        }
        if (r == AVERROR_EOF || m_draining) {
            m_eof = true;
            break;
        }
        if (r != AVERROR(EAGAIN)) {
            if (++m_failures > kMaxFailures)
                m_eof = true;
            continue;
        }
        r = av_read_frame(m_format, m_packet);
        if (r < 0) {
            // End of file or a read error (file truncated under us): drain.
            m_draining = true;
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        if (m_packet->stream_index != m_stream) {
            av_packet_unref(m_packet);
            continue;
        }
        if (m_indexed) {
            if (m_expectPos >= 0 && m_packet->pos != m_expectPos) {
                // The file is not what was indexed (changed since it opened).
                qCDebug(lcEngine) << "packet at" << m_packet->pos << "where" << m_expectPos << "was indexed";
                av_packet_unref(m_packet);
                m_eof = true;
                break;
            }
            m_expectPos = -1;
            const std::int64_t frames = av_rescale_q(m_packet->duration, m_format->streams[m_stream]->time_base,
                                                     AVRational{1, m_out.sampleRate});
            m_packet->pts = m_packet->dts = m_nextPacketFrame;
            m_nextPacketFrame += frames;
            // Delay and padding are ours to remove; after a byte seek the
            // demuxer would attach them to the wrong packets.
            av_packet_free_side_data(m_packet);
        }
        r = avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
        if (r < 0 && r != AVERROR(EAGAIN) && ++m_failures > kMaxFailures)
            m_eof = true;
    }
    return false;
}

void AudioDecoder::acceptFrame()
{
    const AVFrame *f = m_frame;
    const std::int64_t n = f->nb_samples;
    if (n <= 0)
        return;
    // A frame in another format (damaged data) counts as lost; its time
    // becomes silence when the next good frame arrives.
    if (f->sample_rate != m_out.sampleRate || f->ch_layout.nb_channels != m_inChannels
        || (m_swr && f->format != m_inSampleFormat) || (!m_swr && !configureResampler())) {
        ++m_failures;
        return;
    }
    m_failures = 0;

    std::int64_t start = m_expectedFrame;
    const std::int64_t ts = f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
    if (ts != AV_NOPTS_VALUE) {
        start = m_indexed ? ts - m_startSkip
                          : av_rescale_q(ts - m_origin, m_format->streams[m_stream]->time_base,
                                         AVRational{1, m_out.sampleRate});
    }
    if (start > m_produced && !m_indexed && start - m_produced > m_out.sampleRate)
        start = m_produced; // a timestamp jump in damaged data: play on without a hole
    m_expectedFrame = start + n;
    if (start + n <= m_produced)
        return; // before the target: warm-up only

    if (start > m_produced) { // lost packets before this frame
        const std::int64_t gap = std::min(start, m_length) - m_produced;
        m_silence += gap;
        m_produced += gap;
        if (m_produced >= m_length)
            return;
    }
    const int channels = m_out.channels;
    m_convert.resize(std::size_t(n * channels));
    auto *dst = reinterpret_cast<std::uint8_t *>(m_convert.data());
    const int got = swr_convert(m_swr, &dst, int(n), const_cast<const std::uint8_t **>(f->extended_data), int(n));
    if (got <= 0)
        return;
    const std::int64_t skip = m_produced - start;
    const std::int64_t take = std::min<std::int64_t>(got - skip, m_length - m_produced);
    if (take <= 0)
        return;
    m_pending.insert(m_pending.end(), m_convert.begin() + skip * channels,
                     m_convert.begin() + (skip + take) * channels);
    m_produced += take;
}

} // namespace orvalen
