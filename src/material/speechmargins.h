// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <algorithm>
#include <cstdint>

namespace orvalen {

// What is played of a sentence where its speech is known, around the speech,
// in position units (10 ms). Before: enough that a soft first sound (an "f",
// an "h") the level threshold did not count is heard whole, little enough
// that the word comes at once. After: a trailing "s" or a falling last
// syllable fades slower than it starts, and a moment of silence tells the
// ear the sentence is over.
inline constexpr std::int32_t kSpeechMarginBeforeUnits = 12; // 120 ms
inline constexpr std::int32_t kSpeechMarginAfterUnits = 20;  // 200 ms

struct HeardSpan {
    std::int32_t start = 0;
    std::int32_t end = 0;
};

// Whether a sentence's speech is known and lies between its marks.
inline bool speechLiesWithin(std::int32_t markStart, std::int32_t markEnd, std::int64_t speechStart,
                             std::int64_t speechEnd)
{
    return speechEnd > speechStart && speechStart >= markStart && speechEnd <= std::int64_t(markEnd) + 1;
}

// The stretch to play of a sentence between the marks [markStart, markEnd]
// whose speech runs from speechStart to speechEnd (end exclusive): the speech
// with its margins, never past the marks; the marks themselves where the
// speech is not known (speechEnd <= speechStart) or lies outside them.
inline HeardSpan speechWithMargins(std::int32_t markStart, std::int32_t markEnd, std::int64_t speechStart,
                                   std::int64_t speechEnd)
{
    if (!speechLiesWithin(markStart, markEnd, speechStart, speechEnd))
        return {markStart, markEnd};
    return {std::int32_t(std::max<std::int64_t>(markStart, speechStart - kSpeechMarginBeforeUnits)),
            std::int32_t(std::min<std::int64_t>(markEnd, speechEnd + kSpeechMarginAfterUnits))};
}

} // namespace orvalen
