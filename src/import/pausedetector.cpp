// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "pausedetector.h"

#include "analysisaudio.h"

#include <algorithm>
#include <cmath>

namespace orvalen::import {

namespace {

// Speech runs louder than the noise floor by more than this, whatever the
// recording; a quiet recording with a clean floor gets a threshold set
// part of the way up to its speech level instead.
constexpr float kMinMarginDb = 6.0f;
constexpr float kMarginShare = 0.3f;
// Loud runs shorter than this are clicks, not speech.
constexpr std::int64_t kMinSpeechUnits = 6;

float percentile(std::vector<float> values, double share)
{
    if (values.empty())
        return -100.0f;
    const auto at = values.begin() + std::ptrdiff_t(share * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

} // namespace

PauseDetector::PauseDetector(const std::vector<float> &samples)
{
    const size_t units = samples.size() / kSamplesPerUnit;
    std::vector<float> raw(units);
    for (size_t u = 0; u < units; ++u) {
        double sum = 0;
        for (size_t i = u * kSamplesPerUnit; i < (u + 1) * kSamplesPerUnit; ++i)
            sum += double(samples[i]) * samples[i];
        raw[u] = float(10.0 * std::log10(sum / kSamplesPerUnit + 1e-12));
    }
    // Three units smoothed: a level, not a single period's peak.
    m_levelDb.resize(units);
    for (size_t u = 0; u < units; ++u) {
        const size_t from = u == 0 ? 0 : u - 1;
        const size_t to = std::min(units, u + 2);
        double power = 0;
        for (size_t k = from; k < to; ++k)
            power += std::pow(10.0, raw[k] / 10.0);
        m_levelDb[u] = float(10.0 * std::log10(power / double(to - from)));
    }
    m_floorDb = percentile(m_levelDb, 0.05);
    m_speechDb = percentile(m_levelDb, 0.9);
    m_thresholdDb = m_floorDb + std::max(kMinMarginDb, kMarginShare * (m_speechDb - m_floorDb));

    m_loud.assign(units, false);
    for (size_t u = 0; u < units; ++u)
        m_loud[u] = m_levelDb[u] > m_thresholdDb;
    for (size_t u = 0; u < units;) {
        if (!m_loud[u]) {
            ++u;
            continue;
        }
        size_t end = u;
        while (end < units && m_loud[end])
            ++end;
        if (std::int64_t(end - u) < kMinSpeechUnits)
            std::fill(m_loud.begin() + std::ptrdiff_t(u), m_loud.begin() + std::ptrdiff_t(end), false);
        u = end;
    }
}

std::vector<Span> PauseDetector::speech(std::int64_t minPauseUnits) const
{
    std::vector<Span> spans;
    const std::int64_t n = units();
    for (std::int64_t u = 0; u < n;) {
        if (!m_loud[size_t(u)]) {
            ++u;
            continue;
        }
        std::int64_t end = u;
        while (end < n && m_loud[size_t(end)])
            ++end;
        if (!spans.empty() && u - spans.back().end < minPauseUnits)
            spans.back().end = end;
        else
            spans.push_back({u, end});
        u = end;
    }
    return spans;
}

bool PauseDetector::speechAt(std::int64_t unit) const
{
    for (std::int64_t u = unit - 1; u <= unit + 1; ++u)
        if (u >= 0 && u < units() && m_loud[size_t(u)])
            return true;
    return false;
}

} // namespace orvalen::import
