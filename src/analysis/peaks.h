// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <cstddef>
#include <vector>

namespace orvalen {

struct PeakColumn {
    float low = 0.0f;
    float high = 0.0f;
};

// The lowest and highest sample under each of `columns` equal slices of the
// samples: a waveform drawn one pixel column per slice. Columns past the end
// (more columns than samples) repeat their sample.
std::vector<PeakColumn> peakColumns(const float *samples, std::size_t count, int columns);

} // namespace orvalen
