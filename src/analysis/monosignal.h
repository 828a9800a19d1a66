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

// Decodes the span from position `start` to `end` (position units; `end` < 0
// means the end of the file) of any file the player opens, mixed to one
// channel. Slow: call it on a worker. On failure returns nothing and says why.
std::optional<MonoSignal> decodeMono(const QString &path, std::int32_t start, std::int32_t end,
                                     QString *error);

} // namespace orvalen
