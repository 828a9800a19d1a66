#include "analysis/monosignal.h"

#include "player/engine/audiodecoder.h"
#include "player/engine/positionunits.h"

#include <QDir>

#include <algorithm>

namespace orvalen {

std::optional<MonoSignal> decodeMono(const QString &path, std::int32_t start, std::int32_t end,
                                     QString *error)
{
    AudioDecoder decoder;
    if (!decoder.open(path)) {
        if (error)
            *error = decoder.errorString();
        return std::nullopt;
    }
    const PcmFormat format = decoder.format();
    const std::int64_t first = std::clamp<std::int64_t>(framesAtUnit(std::max(start, 0), format.sampleRate), 0,
                                                        decoder.lengthFrames());
    const std::int64_t last = end < 0 ? decoder.lengthFrames()
                                      : std::clamp<std::int64_t>(framesAtUnit(end, format.sampleRate), first,
                                                                 decoder.lengthFrames());
    if (!decoder.seek(first)) {
        if (error)
            *error = decoder.errorString();
        return std::nullopt;
    }
    MonoSignal signal;
    signal.sampleRate = format.sampleRate;
    signal.samples.reserve(std::size_t(last - first));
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
