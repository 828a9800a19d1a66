// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace orvalen {

// A recorded take in memory: 16-bit samples, interleaved.
struct TakeAudio {
    std::vector<std::int16_t> samples;
    int sampleRate = 0;
    int channels = 1;

    std::int64_t frames() const { return channels > 0 ? std::int64_t(samples.size()) / channels : 0; }
    std::int64_t lengthMs() const { return sampleRate > 0 ? frames() * 1000 / sampleRate : 0; }
};

// Writes the take as FLAC (WAV when the name ends in ".wav") under a
// temporary name beside `path` and renames it into place when whole: a full
// disk or an unwritable folder leaves no part of a file behind and says why
// in `error`. Safe on a worker thread.
bool writeTakeFile(const QString &path, const TakeAudio &take, QString *error);

// The longest take readTakeFile() reads back.
constexpr int kMaxTakeSeconds = 600;

// Reads a take file back (any format libsndfile reads). A file longer than
// kMaxTakeSeconds, whatever its header says, is refused.
bool readTakeFile(const QString &path, TakeAudio *take, QString *error);

} // namespace orvalen
