// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysis/monosignal.h"

#include "player/engine/audiodecoder.h"
#include "player/engine/positionunits.h"

#include <QDir>

#include <algorithm>

namespace orvalen {

std::optional<MonoSignal> decodeMono(const QString &path, std::int32_t start, std::int32_t end, QString *error)
{
    AudioDecoder decoder;
    if (!decoder.open(path)) {
        if (error)
            *error = decoder.errorString();
        return std::nullopt;
    }
    const PcmFormat format = decoder.format();
    const std::int64_t first =
        std::clamp<std::int64_t>(framesAtUnit(std::max(start, 0), format.sampleRate), 0, decoder.lengthFrames());
    const std::int64_t last =
        end < 0 ? decoder.lengthFrames()
                : std::clamp<std::int64_t>(framesAtUnit(end, format.sampleRate), first, decoder.lengthFrames());
    if (!decoder.seek(first)) {
        if (error)
            *error = decoder.errorString();
        return std::nullopt;
    }
    const std::int64_t limit = std::int64_t(kMaxMonoSeconds) * format.sampleRate;
    if (last - first > limit) {
        if (error)
            *error = QStringLiteral("%1 太长（文件头标明 %2 秒，最多 %3 秒），文件可能已损坏。")
                         .arg(QDir::toNativeSeparators(path))
                         .arg((last - first) / format.sampleRate)
                         .arg(kMaxMonoSeconds);
        return std::nullopt;
    }
    MonoSignal signal;
    signal.sampleRate = format.sampleRate;
    // What the header says is only a hint: a minute at most is set aside
    // ahead, the rest comes as it is decoded.
    signal.samples.reserve(std::size_t(std::min<std::int64_t>(last - first, std::int64_t(60) * format.sampleRate)));
    std::vector<std::int16_t> block(std::size_t(4096 * format.channels));
    std::int64_t left = last - first;
    const float scale = 1.0f / (32768.0f * float(format.channels));
    while (left > 0) {
        const std::int64_t got = decoder.read(block.data(), std::min<std::int64_t>(left, 4096));
        if (got <= 0)
            break;
        for (std::int64_t f = 0; f < got; ++f) {
            int sum = 0;
            for (int c = 0; c < format.channels; ++c)
                sum += block[std::size_t(f * format.channels + c)];
            signal.samples.push_back(float(sum) * scale);
        }
        left -= got;
    }
    return signal;
}

} // namespace orvalen
