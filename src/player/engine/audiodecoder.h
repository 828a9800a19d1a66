// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/engine/audiooutput.h"
#include "player/engine/packetindex.h"
#include "player/engine/packetscan.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace orvalen {

// Decodes one sound file with FFmpeg into interleaved 16-bit frames at the
// file's own rate (more than two channels are mixed down to stereo), with
// exact seeking, streaming: it holds at most a frame of decoded audio.
//
// Frames are counted in the gapless stream: the encoder's delay is removed at
// the start and its padding at the end, so frame 0 is the first frame of the
// audio that was encoded.
//
// Raw MPEG audio (MP3) gets a packet index (packet positions only, no
// decoding): read at open, taken from the one prefetch() made ahead of time,
// or, for a long file opened with IndexReading::AllowLater, read on a worker
// thread and handed over later (adoptIndex). A seek goes to an indexed packet
// far enough before the target to warm the decoder up (bit reservoir,
// overlap), decodes from there and drops everything before the target, so the
// result is the very frames a decode from the start gives. The encoder delay
// comes from the LAME/Info header; a file without one is taken to have the
// usual LAME delay (576 frames of the encoder plus 529 of the decoder). Other
// formats seek by their timestamps, which are exact for PCM (WAV, AIFF) and
// close for the rest; they keep FFmpeg's own handling of delay and padding.
//
// Damaged data never stops decoding early by itself: a packet that fails to
// decode becomes silence of its length, and the stream ends at the end of
// the file or after a long run of failures.
class AudioDecoder {
public:
    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    // Scans an MP3 file's packets on a worker thread, so that a later open()
    // of the same file finds its index ready instead of scanning it then.
    static void prefetch(const QString &path);
    // The packet scan of an MP3 file: the one stored or under way, else made
    // now on the calling thread (and stored). Blocks; for worker threads.
    static std::shared_ptr<const PacketScan> readIndex(const QString &path);

    // Files up to this size are scanned at open even when the index may come
    // later: their scan takes a few milliseconds at most.
    static constexpr std::int64_t kInlineScanBytes = 1 << 20;
    enum class IndexReading {
        AtOpen,     // open() reads the index (or waits for the scan under way)
        AllowLater, // a long MP3 whose index is not stored opens without it
    };

    // Opens and, with the index at hand, positions at frame 0. On failure
    // the decoder is closed and errorString() says why. Every failure that does not depend on the
    // index (missing, empty, unreadable, undecodable file, a folder) comes
    // here, whatever the index reading.
    bool open(const QString &path, IndexReading reading = IndexReading::AtOpen);
    void close();
    bool isOpen() const { return m_format != nullptr; }
    QString errorString() const { return m_error; }

    PcmFormat format() const { return m_out; }
    // Zero until the index is there.
    std::int64_t lengthFrames() const { return m_length; }
    // The length the file's header gives (an MP3's Xing/Info frame count, a
    // WAV's data size, a container's duration), zero when it gives none or
    // only an estimate from the bit rate. A file cut off after it was
    // written decodes to less than this.
    std::int64_t declaredFrames() const { return m_declared; }

    // False only for an MP3 opened without its index, until adoptIndex().
    // Without the index, seek() fails and read() gives nothing.
    bool hasIndex() const { return !m_indexed || m_scan != nullptr; }
    // Takes the scan made for this file (by readIndex()) as its index. False
    // (with errorString()) when the scan failed or found no sound; the
    // decoder then stays without an index.
    bool adoptIndex(std::shared_ptr<const PacketScan> scan);
    // The length the scan gives this file, without taking it; 0 for a
    // failed scan.
    std::int64_t lengthOf(const PacketScan &scan) const;

    // The next read() starts at this frame (clamped to the length).
    bool seek(std::int64_t frame);
    // Fills up to maxFrames; fewer only at the end of the stream.
    std::int64_t read(std::int16_t *out, std::int64_t maxFrames);
    bool atEnd() const;

private:
    bool fail(const QString &message);
    bool openCodec();
    static bool openInput(const QString &path, AVFormatContext **format, int *stream, QString *error);
    static PacketScan scanFile(const QString &path);
    bool probeFirstFrame();
    std::int64_t startSkipOf(const PacketScan &scan) const;
    bool measureByTimestamps();
    std::int64_t headerLength() const;
    bool decodeMore();
    bool preparePacket();
    void acceptFrame();
    bool configureResampler();

    QString m_error;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    SwrContext *m_swr = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_stream = -1;
    PcmFormat m_out;
    int m_inChannels = 0;
    int m_inSampleFormat = -1;

    bool m_indexed = false;
    std::shared_ptr<const PacketScan> m_scan; // the index, when indexed
    std::int64_t m_startSkip = 0;             // frames of the decoded stream before gapless frame 0
    std::int64_t m_length = 0;
    std::int64_t m_declared = 0;
    std::int64_t m_origin = 0;  // timestamp of frame 0 (timestamp mode)
    std::int64_t m_preroll = 0; // frames decoded before a timestamp seek target

    // Reading state.
    std::int64_t m_nextPacketFrame = 0; // indexed: decoded-stream frame of the next packet
    std::int64_t m_expectPos = -1;      // indexed: byte position the first packet after a seek must have
    std::int64_t m_produced = 0;        // gapless frame after the last one queued
    std::int64_t m_expectedFrame = 0;   // where a frame without a timestamp goes
    std::int64_t m_silence = 0;         // queued frames of silence (before m_pending)
    std::vector<std::int16_t> m_pending;
    std::size_t m_pendingPos = 0; // samples of m_pending already read
    std::vector<std::int16_t> m_convert;
    bool m_draining = false;
    bool m_eof = false;
    int m_failures = 0;
};

} // namespace orvalen
