// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <cstdint>

namespace orvalen {

// The recording time as the learner reads it: "00分05秒", "01分05秒",
// "1时02分05秒". Hours appear only from one hour on and carry no leading
// zero. Negative input reads as 0.
QString FormatDuration(std::int32_t seconds);

// Whole seconds of a position in milliseconds, a half going to the even
// neighbour (1500 ms gives 2, 2500 ms gives 2, 3500 ms gives 4).
std::int32_t secondsOfPosition(std::int32_t milliseconds);

} // namespace orvalen
