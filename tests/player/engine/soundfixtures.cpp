// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "soundfixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace orvalen::test {

Pcm makeSignal(double seconds, int rate, int channels, unsigned seed)
{
    // The frame count is truncated, so 0.25 s at 16000 Hz gives 4000 frames; each burst is rate/10
    // frames (1600 at 16000 Hz), and its first half sounds while the second half carries only the
    // noise.
    const auto frames = std::int64_t(seconds * rate);
    Pcm pcm(std::size_t(frames * channels));
    const std::int64_t burst = rate / 10;
    double phase[2] = {0, 0};
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::int64_t b = i / burst;
        // The pitch index comes from the burst number and the running seed, which changes every
        // sample, so the index is in 0..39 and the pitch in 220..1585 Hz; at i = 0 with seed 1, (0
        // + 11) % 40 = 11 gives 605 Hz.
        const double pitch = 220.0 + double((b * 37 + seed * 11) % 40) * 35.0;
        const bool sounding = i % burst < burst / 2;
        for (int c = 0; c < channels; ++c) {
            // Odd channels advance their phase at 1.5 times the pitch, so left and right differ
            // even where they share a burst.
            phase[c & 1] += 2 * std::numbers::pi * pitch * (c ? 1.5 : 1.0) / rate;
            // A linear congruential step for each sample of each channel makes the noise repeat
            // for a given starting seed.
            seed = seed * 1103515245u + 12345u;
            // Fifteen bits scaled to [-0.5, 0.5) give noise of at most 200 in amplitude, so tone
            // plus noise stays inside 16-bit range.
            const double noise = double((seed >> 16) & 0x7fff) / 32768.0 - 0.5;
            const double v = (sounding ? 9000.0 * std::sin(phase[c & 1]) : 0.0) + 400.0 * noise;
            pcm[std::size_t(i * channels + c)] = std::int16_t(std::lround(v));
        }
    }
    return pcm;
}

bool writeSound(const QString &path, const Pcm &pcm, int rate, int channels, int format)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // libsndfile counts in frames, so the interleaved sample count is divided by the channel
    // count.
    const sf_count_t frames = sf_count_t(pcm.size()) / channels;
    const bool ok = sf_writef_short(file, pcm.data(), frames) == frames;
    // The file is closed even when the write fell short, and both must succeed.
    return sf_close(file) == 0 && ok;
}

bool writeFlacClaiming(const QString &path, const Pcm &pcm, int rate, int channels, std::uint64_t claimedFrames)
{
    if (!writeSound(path, pcm, rate, channels, SF_FORMAT_FLAC | SF_FORMAT_PCM_16))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // "fLaC", then STREAMINFO first: a 4-byte block header and 34 bytes, in
    // which the total of frames is the 36 bits from bit 4 of byte 13 on.
    if (bytes.size() < 42 || !bytes.startsWith("fLaC") || (bytes[4] & 0x7f) != 0)
        return false;
    const int info = 8;
    // Only the low nibble of byte 13 belongs to the frame count, so its high nibble is kept; bits
    // of claimedFrames above 36 are dropped by the masks.
    bytes[info + 13] = char((std::uint8_t(bytes[info + 13]) & 0xf0) | ((claimedFrames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        bytes[info + 14 + i] = char((claimedFrames >> (8 * (3 - i))) & 0xff);
    // The file keeps its length, so writing it back over itself from the start is enough.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

const char *mp3KindName(Mp3Kind kind)
{
    switch (kind) {
    case Mp3Kind::Cbr:
        return "CBR";
    case Mp3Kind::VbrXing:
        return "VBR (Xing)";
    case Mp3Kind::VbrHeaderless:
        return "VBR, no header";
    }
    // Reached only for a value outside the three named kinds.
    return "?";
}

QString findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

bool writeMp3WithLame(const QString &path, const QStringList &options, const Pcm &pcm, int rate, int channels)
{
    // The intermediate WAV lives in a temporary folder that is removed on return, after lame has
    // finished.
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("source.wav"));
    if (!writeSound(wav, pcm, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16))
        return false;
    QProcess lame;
    lame.start(findProgram(QStringLiteral("lame")),
               QStringList{QStringLiteral("--quiet")} + options + QStringList{wav, path});
    // No timeout is set; success needs lame to exit normally with code 0.
    return lame.waitForFinished(-1) && lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0;
}

bool writeMp3(const QString &path, Mp3Kind kind, const Pcm &pcm, int rate, int channels, double quality)
{
    if (kind == Mp3Kind::VbrHeaderless)
        return writeMp3WithLame(path,
                                {QStringLiteral("-t"), QStringLiteral("-V"), QString::number(std::lround(quality * 9))},
                                pcm, rate, channels);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    int mode = kind == Mp3Kind::Cbr ? SF_BITRATE_MODE_CONSTANT : SF_BITRATE_MODE_VARIABLE;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    // libsndfile reads the compression level as a double in 0..1, the same scale as `quality`.
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &quality, sizeof quality);
    const sf_count_t frames = sf_count_t(pcm.size()) / channels;
    const bool ok = sf_writef_short(file, pcm.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

QString repeatFile(const QString &piece, int times, const QString &path)
{
    QFile in(piece);
    QFile dest(path);
    if (!in.open(QIODevice::ReadOnly) || !dest.open(QIODevice::WriteOnly))
        return {};
    // The whole piece is held in memory and appended as is, so 1002 copies of a piece make a file
    // 1002 times its size.
    const QByteArray bytes = in.readAll();
    for (int i = 0; i < times; ++i)
        if (dest.write(bytes) != bytes.size())
            return {};
    return path;
}

Pcm referenceDecode(const QString &path, int channels, std::int64_t trimFrames)
{
    QProcess ffmpeg;
    ffmpeg.start(findProgram(QStringLiteral("ffmpeg")),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                  QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-f"), QStringLiteral("s16le"),
                  QStringLiteral("-acodec"), QStringLiteral("pcm_s16le"), QStringLiteral("-")});
    QByteArray bytes;
    // Output is drained while ffmpeg runs, so a full pipe cannot stall it; the one-second wait
    // lets the loop see that the process has ended, and the read after it catches bytes written at
    // exit.
    while (ffmpeg.state() != QProcess::NotRunning || ffmpeg.bytesAvailable() > 0) {
        ffmpeg.waitForReadyRead(1000);
        bytes += ffmpeg.readAllStandardOutput();
        if (ffmpeg.state() == QProcess::NotRunning) {
            bytes += ffmpeg.readAllStandardOutput();
            break;
        }
    }
    ffmpeg.waitForFinished(-1);
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return {};
    // An odd trailing byte is dropped by the division.
    const auto samples = std::size_t(bytes.size()) / sizeof(std::int16_t);
    // The trim is clamped to what was decoded, so too large a trim gives an empty result rather
    // than a negative size; with 2 channels a trim of kHeaderlessDelay skips 2210 samples.
    const std::size_t skip = std::min<std::size_t>(samples, std::size_t(trimFrames * channels));
    Pcm pcm(samples - skip);
    // The bytes are copied rather than cast, since the QByteArray data need not be aligned for
    // 16-bit reads.
    std::memcpy(pcm.data(), bytes.constData() + skip * sizeof(std::int16_t), pcm.size() * sizeof(std::int16_t));
    return pcm;
}

Pcm readSound(const QString &path, int *rate, int *channels)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    Pcm pcm(std::size_t(info.frames * info.channels));
    // sf_readf_short converts any sample format to 16 bits, and the buffer shrinks to the frames
    // actually read.
    pcm.resize(std::size_t(sf_readf_short(file, pcm.data(), info.frames) * info.channels));
    sf_close(file);
    if (rate)
        *rate = info.samplerate;
    if (channels)
        *channels = info.channels;
    return pcm;
}

std::int64_t countWrongFrames(const Pcm &actual, const Pcm &expected, std::int64_t offset, int channels,
                              std::int64_t maxFrames)
{
    std::int64_t frames = std::int64_t(actual.size()) / channels;
    if (maxFrames >= 0)
        frames = std::min(frames, maxFrames);
    const std::int64_t expectedFrames = std::int64_t(expected.size()) / channels;
    std::int64_t wrong = 0;
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::int64_t e = offset + i;
        // A frame that maps before or past `expected` counts as wrong, so `actual` longer than
        // `expected` by n frames from offset 0 gives at least n.
        if (e < 0 || e >= expectedFrames) {
            ++wrong;
            continue;
        }
        for (int c = 0; c < channels; ++c) {
            // One differing channel marks the whole frame and ends its check, so the count is of
            // frames, not samples.
            if (actual[std::size_t(i * channels + c)] != expected[std::size_t(e * channels + c)]) {
                ++wrong;
                break;
            }
        }
    }
    return wrong;
}

std::int64_t bestAlignment(const Pcm &actual, const Pcm &expected, std::int64_t guess, std::int64_t searchFrames,
                           int channels, std::int64_t skipFrames, std::int64_t compareFrames)
{
    const std::int64_t actualFrames = std::int64_t(actual.size()) / channels;
    const std::int64_t expectedFrames = std::int64_t(expected.size()) / channels;
    // When skipFrames leaves nothing to compare, no frames are scored, every error is 0 and
    // `guess` wins.
    compareFrames = std::min(compareFrames, actualFrames - skipFrames);
    std::int64_t best = guess;
    double bestError = -1;
    for (std::int64_t d = 0; d <= 2 * searchFrames; ++d) {
        // guess, guess+1, guess-1, ... so ties go to the nearest offset
        const std::int64_t offset = guess + ((d & 1) ? (d + 1) / 2 : -(d / 2));
        double error = 0;
        // Only the first channel and every third frame are scored, to keep the search cheap.
        for (std::int64_t i = skipFrames; i < skipFrames + compareFrames; i += 3) {
            const std::int64_t e = offset + i;
            if (e < 0 || e >= expectedFrames) {
                // 65536 is more than any difference of two 16-bit samples, so offsets that fall
                // outside `expected` lose to ones that overlap it.
                error += 65536.0;
                continue;
            }
            error += std::abs(actual[std::size_t(i * channels)] - expected[std::size_t(e * channels)]);
            // Once the sum passes the best so far this offset cannot win, so scoring it further is
            // skipped.
            if (bestError >= 0 && error > bestError)
                break;
        }
        // The strict comparison keeps the earlier, nearer offset on a tie.
        if (bestError < 0 || error < bestError) {
            bestError = error;
            best = offset;
        }
    }
    return best;
}

std::int64_t correlationLag(const Pcm &decoded, const Pcm &source, int channels, std::int64_t maxLag)
{
    // The comparison covers at most the first 88200 source frames, which bounds the cost of each
    // lag.
    const std::int64_t frames = std::min<std::int64_t>(std::int64_t(source.size()) / channels, 2 * 44100);
    const std::int64_t decodedFrames = std::int64_t(decoded.size()) / channels;
    const auto scoreAt = [&](std::int64_t lag) {
        double score = 0;
        // The margin of maxLag frames at both ends keeps the same source frames in the sum for
        // every lag; a positive lag means the decode is late.
        for (std::int64_t i = maxLag; i < frames - maxLag; ++i) {
            const std::int64_t j = i + lag;
            if (j >= 0 && j < decodedFrames)
                score += double(source[std::size_t(i * channels)]) * decoded[std::size_t(j * channels)];
        }
        return score;
    };
    std::int64_t best = 0;
    double bestScore = -1e300;
    for (std::int64_t lag = -maxLag; lag <= maxLag; ++lag) {
        const double score = scoreAt(lag);
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    // A low bit rate leaves little but low tones, whose peak is flat over
    // neighbouring lags, and the encoder does not give the same bytes twice:
    // the top of a parabola through the peak and its neighbours is where the
    // signals line up, rounded to the frame.
    if (best > -maxLag && best < maxLag) {
        const double before = scoreAt(best - 1);
        const double after = scoreAt(best + 1);
        const double curve = before - 2 * bestScore + after;
        // The parabola's vertex lies 0.5 * (before - after) / curve from the peak: with before 8,
        // peak 10, after 9, curve is -3 and the shift is +0.17, which rounds back to best; curve
        // below 0 means a true peak, and a lag at either end of the search is returned as found.
        if (curve < 0)
            return std::llround(double(best) + 0.5 * (before - after) / curve);
    }
    return best;
}

} // namespace orvalen::test
