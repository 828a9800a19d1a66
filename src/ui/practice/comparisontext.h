// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

namespace orvalen {

struct Comparison;

// The numbers beside the comparison view, in words a learner understands,
// each with the tooltip that explains it. No score: only what can be measured.
struct ComparisonNumber {
    QString label;
    QString value;
    QString toolTip;
};

ComparisonNumber speakingTimeText(const Comparison &c);
ComparisonNumber extraPausesText(const Comparison &c);
ComparisonNumber missingPausesText(const Comparison &c);
ComparisonNumber pitchRangeText(const Comparison &c);

} // namespace orvalen
