// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <vector>

namespace orvalen::test {

// A sound file as a player built on FFmpeg hears it: libavformat and
// libavcodec with their defaults, so the gapless header (encoder delay and
// padding) is honoured exactly as in the program.
struct DecodedAudio {
    QString codec; // "mp3", "pcm_s16le", ...
    int rate = 0;
    double headerSeconds = 0;   // the duration the container reports (what ffprobe shows)
    std::vector<float> samples; // mono, channels averaged; empty unless decoded
};

// False with `error` set when the file cannot be opened or decoded.
bool decodeAudio(const QString &path, bool withSamples, DecodedAudio *out, QString *error);

// The run of samples below `threshold` around `at`: [begin, end). Empty
// (begin == end == at) when the sample at `at` is not quiet.
struct QuietRun {
    long long begin = 0;
    long long end = 0;
};
QuietRun quietRunAround(const std::vector<float> &samples, long long at, float threshold);

} // namespace orvalen::test
