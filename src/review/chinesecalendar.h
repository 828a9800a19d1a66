// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace orvalen::review {

// A day of the Chinese calendar: month 1 to 12, day 1 to 30, and whether
// the month is a leap (repeated) one.
struct LunarDate {
    int month = 0;
    int day = 0;
    bool leapMonth = false;
};

// The Chinese calendar day of a civil date, as reckoned in China (UTC+8),
// by ICU's Chinese calendar; nullopt if ICU cannot tell.
std::optional<LunarDate> lunarDateOf(QDate date);

// The civil date in `year` of the lunar month-day (not in a leap month);
// day 0 names the last day of the month (the 29th or the 30th). The first
// such day of the year; nullopt if it does not fall in that year.
std::optional<QDate> dateOfLunarDay(int year, int month, int day);

// The sun's apparent ecliptic longitude in degrees (0 to 360) at a moment,
// from the low-precision solar theory; good to about 0.01 degrees.
double solarLongitude(const QDateTime &at);

// The civil date in `year` (in China, UTC+8) of the solar term named in
// Chinese ("冬至", "清明", ...); nullopt for a name that is not a term.
std::optional<QDate> dateOfSolarTerm(int year, const QString &name);

// A calendar rule of the sentence-a-day course: "lunar:M-D",
// "lunar:12-last" or "term:<name>". Its date in `year`; nullopt for a rule
// this program cannot read (`error` says why) or a date that falls outside
// the year.
std::optional<QDate> dateOfRule(const QString &rule, int year, QString *error = nullptr);
// Whether a rule can be read, without reckoning any date.
bool isCalendarRule(const QString &rule, QString *error = nullptr);

} // namespace orvalen::review
