// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvalen {

// A stretch of sound as the analysis sees it: one channel of floats in
// [-1, 1] (the file's channels averaged) at `sampleRate`.
struct MonoSignal {
    std::vector<float> samples;
    int sampleRate = 0;

    double seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};

// The longest span decodeMono() takes unless told otherwise: far more than
// any sentence or take, and it bounds the memory a file whose header lies
// can ask for.
constexpr int kMaxMonoSeconds = 600;

// What to decode: a span in position units, the rate to give it at, and how
// long a span may be.
struct MonoRequest {
    std::int32_t start = 0;
    std::int32_t end = -1; // -1: the end of the file
    int sampleRate = 0;    // 0: the file's own
    std::int64_t maxUnits = std::int64_t(kMaxMonoSeconds) * 100;
    const std::atomic<bool> *cancel = nullptr; // looked at every block
    std::function<void(double)> progress;      // the fraction of the span done
};

struct MonoDecode {
    enum class Failure { None, CannotOpen, TooLong, CannotResample, Cancelled };

    MonoSignal signal;
    Failure failure = Failure::None;
    QString reason; // the decoder's own words, with CannotOpen
    int fileRate = 0;
    std::int64_t spanUnits = 0;     // the span's length by the file's index
    std::int64_t decodedUnits = 0;  // what was decoded of it
    std::int64_t declaredUnits = 0; // the whole file's length by its header (at least its index)

    bool ok() const { return failure == Failure::None; }
};

// Decodes a span of any file the player opens, with the player's own decoder
// (so positions agree with what it plays), mixed to one channel and, when
// asked, resampled. The samples held grow with what is decoded, never with
// what the header claims. Slow: call it on a worker.
MonoDecode decodeMono(const QString &path, const MonoRequest &request);

// The span from `start` to `end` (`end` < 0: the end of the file) at the
// file's own rate, at most kMaxMonoSeconds long. On failure returns nothing
// and says why in the learner's language.
std::optional<MonoSignal> decodeMono(const QString &path, std::int32_t start, std::int32_t end, QString *error);

} // namespace orvalen
