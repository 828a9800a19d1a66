// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysis/timewarp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvalen {

namespace {

// c0 follows the level; weighed lower so loudness differences between the
// learner's microphone and the model do not outvote the spectral shape.
constexpr float kEnergyWeight = 0.3f;

// Euclidean distance in which coefficient 0 counts scaled by 0.3, so its squared difference weighs
// 0.09. Two frames differing only by 10 in c0 are 3 apart.
float distance(const FrameAnalysis::Features &a, const FrameAnalysis::Features &b)
{
    float d = kEnergyWeight * kEnergyWeight * (a[0] - b[0]) * (a[0] - b[0]);
    for (std::size_t c = 1; c < a.size(); ++c)
        d += (a[c] - b[c]) * (a[c] - b[c]);
    return std::sqrt(d);
}

} // namespace

std::vector<double> warpTakeOntoModel(const FrameAnalysis &take, const FrameAnalysis &model)
{
    const int n = int(take.mfcc.size());
    const int m = int(model.mfcc.size());
    if (n == 0 || m == 0)
        return {};
    // The half-width is a quarter of the longer frame count, and at least 100 frames. With n = 800
    // and m = 600 it is 200.
    const int halfBand = std::max(int(0.25 * std::max(n, m)), 100);
    // Row i holds the model frames band[i].lo .. band[i].hi; the bands of
    // neighbouring rows overlap, so every step stays inside stored cells.
    struct Band {
        int lo = 0;
        int hi = 0;
        std::size_t offset = 0;
    };
    std::vector<Band> band(static_cast<std::size_t>(n));
    std::size_t cells = 0;
    for (int i = 0; i < n; ++i) {
        // Each row centres on the straight line scaled from take to model. With n = 800 and m =
        // 600, row 400 centres near 299.9, giving a band of [99, 500].
        const double centre = n > 1 ? double(i) * (m - 1) / (n - 1) : 0.0;
        Band &b = band[std::size_t(i)];
        b.lo = std::max(0, int(std::floor(centre)) - halfBand);
        b.hi = std::min(m - 1, int(std::ceil(centre)) + halfBand);
        // The bands are stored back to back in one flat vector, with offset marking where row i
        // begins, so memory is the sum of the band widths.
        b.offset = cells;
        cells += std::size_t(b.hi - b.lo + 1);
    }
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<float> cost(cells, inf);
    // Infinity outside the grid or a row's band means the recurrence never builds on a cell it did
    // not store.
    const auto at = [&](int i, int j) -> float {
        if (i < 0 || j < 0)
            return inf;
        const Band &b = band[std::size_t(i)];
        return j < b.lo || j > b.hi ? inf : cost[b.offset + std::size_t(j - b.lo)];
    };
    for (int i = 0; i < n; ++i) {
        const Band &b = band[std::size_t(i)];
        for (int j = b.lo; j <= b.hi; ++j) {
            const float d = distance(take.mfcc[std::size_t(i)], model.mfcc[std::size_t(j)]);
            // Each cell adds its distance to the cheapest of its diagonal, upper and left
            // predecessors. (0,0) starts from 0, and it is stored because row 0's band begins at
            // 0.
            const float best = (i == 0 && j == 0) ? 0.0f : std::min({at(i - 1, j - 1), at(i - 1, j), at(i, j - 1)});
            cost[b.offset + std::size_t(j - b.lo)] = d + best;
        }
    }

    std::vector<double> sum(static_cast<std::size_t>(n), 0.0);
    std::vector<int> count(static_cast<std::size_t>(n), 0);
    // Backtracks from the last pair to (0,0). The diagonal wins ties. Otherwise it steps left only
    // when that is strictly cheaper than up. Row 0 forces left moves and column 0 forces up moves.
    // Every cell visited adds its model frame to its take row.
    int i = n - 1, j = m - 1;
    for (;;) {
        sum[std::size_t(i)] += j;
        ++count[std::size_t(i)];
        if (i == 0 && j == 0)
            break;
        const float diag = at(i - 1, j - 1), up = at(i - 1, j), left = at(i, j - 1);
        if (diag <= up && diag <= left && i > 0 && j > 0) {
            --i;
            --j;
        } else if (j > 0 && (i == 0 || !(up <= left))) {
            --j;
        } else {
            --i;
        }
    }
    // A row held against model frames 10, 11 and 12 gets 11. Since i drops by at most one a step,
    // the path visits every row.
    std::vector<double> modelFrame(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < modelFrame.size(); ++k)
        modelFrame[k] = count[k] ? sum[k] / count[k] : 0.0;
    return modelFrame;
}

} // namespace orvalen
