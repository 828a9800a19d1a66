// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysis/pausedetector.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvalen {

namespace {

// Returns the value at rank share × (n − 1), truncated, after a partial sort of its own copy, so
// the caller's levels keep their order. With 20 values and share 0.9 the rank is 17 (from 17.1).
// With no values it gives −100.
float percentile(std::vector<float> values, double share)
{
    if (values.empty())
        return -100.0f;
    const auto at = values.begin() + std::ptrdiff_t(share * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

} // namespace

PauseDetector::PauseDetector(const std::vector<float> &samples, int sampleRate, const PauseRules &rules)
{
    // A unit is a hundredth of a second of samples: 160 at 16000 Hz. Rates under 100 still take
    // one sample per unit. Samples left over after the last whole unit are dropped.
    const std::size_t perUnit = std::size_t(std::max(1, sampleRate / 100));
    const std::size_t units = samples.size() / perUnit;
    std::vector<float> raw(units);
    for (std::size_t u = 0; u < units; ++u) {
        double sum = 0;
        for (std::size_t i = u * perUnit; i < (u + 1) * perUnit; ++i)
            sum += double(samples[i]) * samples[i];
        // Mean power in dB. The 1e-12 keeps digital silence at −120 dB instead of taking log10(0).
        raw[u] = float(10.0 * std::log10(sum / double(perUnit) + 1e-12));
    }
    // Three units smoothed: a level, not a single period's peak.
    m_levelDb.resize(units);
    // Smoothing averages the neighbours' powers, not their dB, so one loud unit lifts its
    // neighbours more than a dB mean would. At each edge only two units count. For example, −20,
    // −20 and −80 dB have powers 0.01, 0.01 and 1e-8, whose mean is about 0.00667, or −21.8 dB.
    for (std::size_t u = 0; u < units; ++u) {
        const std::size_t from = u == 0 ? 0 : u - 1;
        const std::size_t to = std::min(units, u + 2);
        double power = 0;
        for (std::size_t k = from; k < to; ++k)
            power += std::pow(10.0, raw[k] / 10.0);
        m_levelDb[u] = float(10.0 * std::log10(power / double(to - from)));
    }
    classify(rules);
}

PauseDetector::PauseDetector(std::vector<float> levelDb, const PauseRules &rules) : m_levelDb(std::move(levelDb))
{
    classify(rules);
}

void PauseDetector::classify(const PauseRules &rules)
{
    const std::size_t units = m_levelDb.size();
    // With no units both percentiles come out −100.
    m_floorDb = percentile(m_levelDb, 0.05);
    m_speechDb = percentile(m_levelDb, 0.9);
    m_thresholdDb = rules.floorDb;
    // For example, a floor of −60 and a speech level of −20 give a share margin of 0.3 × 40 = 12
    // dB, which beats the 6 dB margin, so the threshold is −48 unless the floorDb or the
    // loudest-level bound is higher.
    if (rules.aboveNoiseFloor)
        m_thresholdDb =
            std::max(m_thresholdDb,
                     m_floorDb + std::max(rules.noiseMarginDb, rules.noiseMarginShare * (m_speechDb - m_floorDb)));
    // The units > 0 test keeps max_element from handing back the end of an empty vector.
    if (rules.belowLoudestDb > 0.0f && units > 0)
        m_thresholdDb =
            std::max(m_thresholdDb, *std::max_element(m_levelDb.begin(), m_levelDb.end()) - rules.belowLoudestDb);

    m_loud.assign(units, false);
    for (std::size_t u = 0; u < units; ++u)
        m_loud[u] = m_levelDb[u] > m_thresholdDb;
    // Loud runs shorter than minSpeechUnits are cleared here, so neither speech() nor loud() ever
    // sees them. With the default of 6, a run of 5 units goes.
    for (std::size_t u = 0; u < units;) {
        if (!m_loud[u]) {
            ++u;
            continue;
        }
        std::size_t end = u;
        while (end < units && m_loud[end])
            ++end;
        if (std::int64_t(end - u) < rules.minSpeechUnits)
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
        // Runs whose gap is shorter than minPauseUnits merge into the previous span. With
        // minPauseUnits 15, runs [10,40) and [50,80) become [10,80), because the gap is 10. The
        // quiet before the first run never starts a span.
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
    // Looks one unit to either side, so a unit just outside a loud run still counts. Neighbours
    // out of range are skipped, so unit may be −1 or units().
    for (std::int64_t u = unit - 1; u <= unit + 1; ++u)
        if (u >= 0 && u < units() && m_loud[size_t(u)])
            return true;
    return false;
}

} // namespace orvalen
