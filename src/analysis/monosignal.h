// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvalen {

// A stretch of sound as the analysis sees it: one channel of floats in
// [-1, 1] at the file's own rate.
struct MonoSignal {
    std::vector<float> samples;
    int sampleRate = 0;

    double seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};

// The longest span decodeMono() takes: far more than any sentence or take,
// and it bounds the memory a file whose header lies can ask for.
constexpr int kMaxMonoSeconds = 600;

// Decodes the span from position `start` to `end` (position units; `end` < 0
// means the end of the file) of any file the player opens, mixed to one
// channel. The samples held grow with what is decoded, never with what the
// header claims; a span longer than kMaxMonoSeconds is refused. Slow: call it
// on a worker. On failure returns nothing and says why.
std::optional<MonoSignal> decodeMono(const QString &path, std::int32_t start, std::int32_t end, QString *error);

} // namespace orvalen
