// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysisaudio.h"

#include "player/engine/positionunits.h"

#include <algorithm>
#include <cmath>

namespace orvalen::import {

namespace {

// More than this short of its header's length, a file was cut off: an
// MP3's header counts the encoder's delay and padding too (under 0.1 s).
constexpr std::int64_t kCutOffUnits = 100;

} // namespace

// Units are hundredths of a second, and negative values show as 0:00.00. For example, 9370 gives 1
// minute (9370 / 6000), 33 seconds (93 % 60) and 70 hundredths, so "1:33.70". Minutes are not
// wrapped into hours.
QString clockText(std::int64_t units)
{
    const std::int64_t hundredths = std::max<std::int64_t>(0, units);
    return QStringLiteral("%1:%2.%3")
        .arg(hundredths / 6000)
        .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

// One slot per 160 samples, plus one for a trailing partial unit. With 320 samples the result has
// 3 slots and the last stays 0. Peaks are absolute values.
std::vector<float> unitPeaks(const std::vector<float> &samples)
{
    std::vector<float> peaks(samples.size() / kSamplesPerUnit + 1, 0.0f);
    for (size_t i = 0; i < samples.size(); ++i)
        peaks[i / kSamplesPerUnit] = std::max(peaks[i / kSamplesPerUnit], std::abs(samples[i]));
    return peaks;
}

// The request keeps a pointer to cancel, so the flag must outlive any decode that uses the
// request.
MonoRequest analysisRequest(const std::atomic<bool> &cancel, std::function<void(double)> progress)
{
    MonoRequest request;
    request.sampleRate = kAnalysisRate;
    request.maxUnits = kMaxPosition;
    request.cancel = &cancel;
    request.progress = std::move(progress);
    return request;
}

// A decode with no failure but no samples still counts as a failure here. Cancelled maps to an
// empty string, the same as success.
QString analysisFailure(const QString &path, const MonoDecode &decoded)
{
    switch (decoded.failure) {
    case MonoDecode::Failure::None:
        return decoded.signal.samples.empty() ? QStringLiteral("%1: the audio holds no sound").arg(path) : QString();
    case MonoDecode::Failure::CannotOpen:
        return QStringLiteral("%1: cannot decode the audio: %2").arg(path, decoded.reason);
    case MonoDecode::Failure::TooLong:
        return QStringLiteral("%1: the audio is longer than 2 h 46 min, the longest the player can play").arg(path);
    case MonoDecode::Failure::CannotResample:
        return QStringLiteral("%1: cannot convert the audio from %2 Hz").arg(path).arg(decoded.fileRate);
    case MonoDecode::Failure::Cancelled:
        return {};
    }
    return {};
}

// 100 units is one second. A header length of 6000 with 5950 decoded counts as whole, while 5800
// decoded gives {5800, 6000}. A failed decode is never reported as cut off.
AudioCutOff cutOffOf(const MonoDecode &decoded)
{
    if (!decoded.ok() || decoded.declaredUnits - decoded.decodedUnits <= kCutOffUnits)
        return {};
    return {decoded.decodedUnits, decoded.declaredUnits};
}

} // namespace orvalen::import
