// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "analysis/peaks.h"

#include <algorithm>

namespace orvalen {

std::vector<PeakColumn> peakColumns(const float *samples, std::size_t count, int columns)
{
    std::vector<PeakColumn> out(std::size_t(std::max(columns, 0)));
    if (count == 0 || columns <= 0)
        return out;
    for (std::size_t c = 0; c < out.size(); ++c) {
        // Column c covers samples c·count/columns up to (c+1)·count/columns, widened to at least
        // one sample. With 3 samples and 5 columns, column 1 gets [0,1), so samples repeat. The
        // clamps keep every slice within the samples.
        std::size_t from = c * count / out.size();
        std::size_t to = std::max(from + 1, (c + 1) * count / out.size());
        from = std::min(from, count - 1);
        to = std::min(to, count);
        const auto [lo, hi] = std::minmax_element(samples + from, samples + to);
        // Clamping to zero keeps the centre line inside every column, so a slice of all positive
        // samples still draws down to 0.
        out[c] = {std::min(*lo, 0.0f), std::max(*hi, 0.0f)};
    }
    return out;
}

} // namespace orvalen
