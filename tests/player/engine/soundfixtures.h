// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Sound files made by the tests and benchmarks, and an independent reference
// to check the engine against.
namespace orvalen::test {

using Pcm = std::vector<std::int16_t>; // interleaved frames

// A signal in which no two stretches look alike: a tone whose pitch changes
// every 100 ms, sounding half of each, over low noise. Stereo channels differ.
Pcm makeSignal(double seconds, int rate, int channels, unsigned seed = 1);

// libsndfile's major and sub format, e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_16.
bool writeSound(const QString &path, const Pcm &pcm, int rate, int channels, int format);

// A FLAC file of `pcm` whose header claims `claimedFrames` frames (at most
// 2^36 - 1, all the header can hold): a take damaged or made to lie.
bool writeFlacClaiming(const QString &path, const Pcm &pcm, int rate, int channels, std::uint64_t claimedFrames);

enum class Mp3Kind {
    Cbr,           // constant bit rate with an Info header (libsndfile)
    VbrXing,       // variable bit rate with a Xing/LAME header (libsndfile)
    VbrHeaderless, // variable bit rate without any header (lame -t)
};
const char *mp3KindName(Mp3Kind kind);
// quality: 0 best .. 1 smallest (libsndfile's compression level, lame -V quality/10).
bool writeMp3(const QString &path, Mp3Kind kind, const Pcm &pcm, int rate, int channels, double quality = 0.5);

// Encodes with the lame program and its options (as "-V 5", "-t -b 32");
// unlike libsndfile's encoder, it gives the same bytes on every run.
bool writeMp3WithLame(const QString &path, const QStringList &options, const Pcm &pcm, int rate, int channels);

// `piece` written `times` times over into `path`: a long MP3 from a short
// header-less one (LAME's -t files join into one stream). Empty on failure.
QString repeatFile(const QString &piece, int times, const QString &path);

// The delay a header-less LAME file carries (encoder 576 + decoder 529);
// the engine removes it, so the reference drops it too.
constexpr std::int64_t kHeaderlessDelay = 1105;

// The whole file decoded from its start by the ffmpeg program (which removes
// the delay and padding a header gives), then `trimFrames` more frames
// dropped at the start. Empty when ffmpeg fails.
Pcm referenceDecode(const QString &path, int channels, std::int64_t trimFrames = 0);

// A WAV file as 16-bit frames; empty when it cannot be read.
Pcm readSound(const QString &path, int *rate = nullptr, int *channels = nullptr);

// Frames of `actual` (from its start) that differ from `expected` starting
// at frame `offset`; frames past the end of `expected` count as different.
std::int64_t countWrongFrames(const Pcm &actual, const Pcm &expected, std::int64_t offset, int channels,
                              std::int64_t maxFrames = -1);

// The offset (within +-searchFrames of `guess`) at which `actual` matches
// `expected` best, comparing frames from `skipFrames` on (to look past a
// faulty start).
std::int64_t bestAlignment(const Pcm &actual, const Pcm &expected, std::int64_t guess, std::int64_t searchFrames,
                           int channels, std::int64_t skipFrames, std::int64_t compareFrames);

// Cross-correlation lag (in frames, first channel) between a decode and the
// signal it was encoded from, over +-maxLag frames.
std::int64_t correlationLag(const Pcm &decoded, const Pcm &source, int channels, std::int64_t maxLag);

QString findProgram(const QString &name);

} // namespace orvalen::test
