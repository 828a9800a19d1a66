// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

namespace orvalen::course {

// A date rule of the sentence-a-day course: the day a line is really about
// when that day moves with the Chinese calendar. The forms are
//   lunar:M-D     month M (1-12), day D (1-30) of the Chinese calendar
//   lunar:12-last the last day of the twelfth month (the 29th or the 30th)
//   term:NAME     a solar term by its Chinese name, e.g. term:冬至
// The line keeps its row, its nominal day; the program shows it on the true
// day of the rule. Returns why `rule` is not one of these, or empty.
QString calendarRuleProblem(const QString &rule);

} // namespace orvalen::course
