// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recordertesting.h"

#include <QDir>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>

#include <sndfile.h>

#include <csignal>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>

namespace orvalen::test {

// Lowering the maximum pulls the value down with it, so the value never rests above the maximum.
void FakeRecorderView::setPositionSliderMaximum(int m)
{
    max = m;
    value = std::min(value, max);
}

void FakeRecorderView::setPositionSliderValue(int v)
{
    // std::clamp needs its low bound not above its high one, so this assumes max is not negative.
    value = std::clamp(v, 0, max);
}

// Fills one interleaved buffer, repeating sample(i) across the channels of frame i, and writes it
// in a single call.
bool writeWave(const QString &path, int sampleRate, int channels, std::int64_t frames,
               const std::function<std::int16_t(std::int64_t)> &sample)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<std::int16_t> buf(static_cast<std::size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buf[static_cast<std::size_t>(i * channels + c)] = sample(i);
    const bool ok = sf_writef_short(f, buf.data(), frames) == frames;
    // The file is closed even when the write fell short. Success needs both a full write and a
    // clean close.
    return sf_close(f) == 0 && ok;
}

Pcm readWave(const QString &path)
{
    Pcm pcm;
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    // A file that will not open yields an empty Pcm, whose frames() and seconds() are 0.
    if (!f)
        return pcm;
    pcm.sampleRate = info.samplerate;
    pcm.channels = info.channels;
    pcm.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(f, pcm.samples.data(), info.frames);
    // Shrinks the buffer to the frames actually read, treating an error result as none read.
    pcm.samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0) * info.channels));
    sf_close(f);
    return pcm;
}

double toneFrequency(const Pcm &pcm, std::int64_t from, std::int64_t to)
{
    to = std::min(to, pcm.frames());
    // At least two frames are needed to compare one pair of neighbours.
    if (to - from < 2)
        return 0;
    int rising = 0;
    for (std::int64_t i = from + 1; i < to; ++i) {
        const auto a = pcm.samples[static_cast<std::size_t>((i - 1) * pcm.channels)];
        const auto b = pcm.samples[static_cast<std::size_t>(i * pcm.channels)];
        // Counts a crossing each time the first channel goes from negative to zero or above. A 440
        // Hz tone over 8000 frames at 8000 Hz gives about 440 crossings, and 440 × 8000 / 8000 =
        // 440.
        if (a < 0 && b >= 0)
            ++rising;
    }
    return rising * double(pcm.sampleRate) / double(to - from);
}

double rms(const Pcm &pcm, std::int64_t from, std::int64_t to)
{
    to = std::min(to, pcm.frames());
    if (to <= from)
        return 0;
    double sum = 0;
    for (std::int64_t i = from; i < to; ++i) {
        // Only the first channel is summed, on the raw 16-bit scale, so full scale is near 32767.
        const double s = pcm.samples[static_cast<std::size_t>(i * pcm.channels)];
        sum += s * s;
    }
    return std::sqrt(sum / double(to - from));
}

QByteArray oneNoteMidi()
{
    const QByteArray track = QByteArray::fromHex("00ff510307a120"          // tempo: 120 beats a minute
                                                 "00c000"                  // piano
                                                 "00904564"                // A4 on
                                                 "8740804540"              // 960 ticks (1 s) later: off
                                                 "00ff2f00");              // end of track
    QByteArray midi = QByteArray::fromHex("4d546864000000060000000101e0"); // MThd, 480 ticks a beat
    midi += "MTrk";
    // The chunk length goes out as four big-endian bytes computed from the track itself, so the
    // track bytes can change without touching this header.
    const quint32 n = quint32(track.size());
    midi += char(n >> 24);
    midi += char(n >> 16);
    midi += char(n >> 8);
    midi += char(n);
    midi += track;
    return midi;
}

AppContext testContext(const QString &folder)
{
    AppContext ctx;
    ctx.AppTitle = buildAppTitle(3, 0);
    ctx.AppDir = appDirFromFolder(QDir::toNativeSeparators(folder), nativeSeparator());
    return ctx;
}

bool haveSoundServer()
{
    // A null default input means no microphone is listed.
    return !QMediaDevices::defaultAudioInput().isNull();
}

FileSizeLimit::FileSizeLimit(std::int64_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a killed process
    // Only the soft limit is replaced; the hard limit stays as read. The old soft limit is kept
    // for the destructor.
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    m_before = static_cast<std::int64_t>(lim.rlim_cur);
    lim.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit()
{
    // Rereads the limits so that only the soft one is put back to its saved value.
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = static_cast<rlim_t>(m_before);
    setrlimit(RLIMIT_FSIZE, &lim);
}

} // namespace orvalen::test
