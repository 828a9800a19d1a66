// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

namespace orvalen {

// A range box's number: the decimal number the text begins with (blanks
// skipped, "2x" gives 2, no number gives 0), rounded half to even ("4.5"
// gives 4). Nothing when the rounded value lies outside 16 bits.
std::optional<std::int16_t> readRangeNumber(QStringView text);

// The start-from prompt's answer: the whole text must be one decimal number,
// blanks around it allowed, rounded half to even. Nothing for anything else
// (letters, an empty answer) or a value outside 16 bits.
std::optional<std::int16_t> readPromptNumber(QStringView text);

} // namespace orvalen
