// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "review/chinesecalendar.h"

#include <QDateTime>
#include <QHash>
#include <QVector>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <libnova/lunar.h>
#include <libnova/solar.h>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace orvalen::review {

namespace {

// China's civil time, in which its calendar's days begin.
const QTimeZone &chinaTime()
{
    static const QTimeZone zone(8 * 3600);
    return zone;
}

// Noon in China on the day, far from either end of it.
double noonInChina(QDate date)
{
    return double(QDateTime(date, QTime(12, 0), chinaTime()).toMSecsSinceEpoch());
}

// The 24 solar terms from the vernal equinox, 15 degrees apart.
const QStringList &solarTerms()
{
    static const QStringList terms = {
        QStringLiteral("春分"), QStringLiteral("清明"), QStringLiteral("谷雨"), QStringLiteral("立夏"),
        QStringLiteral("小满"), QStringLiteral("芒种"), QStringLiteral("夏至"), QStringLiteral("小暑"),
        QStringLiteral("大暑"), QStringLiteral("立秋"), QStringLiteral("处暑"), QStringLiteral("白露"),
        QStringLiteral("秋分"), QStringLiteral("寒露"), QStringLiteral("霜降"), QStringLiteral("立冬"),
        QStringLiteral("小雪"), QStringLiteral("大雪"), QStringLiteral("冬至"), QStringLiteral("小寒"),
        QStringLiteral("大寒"), QStringLiteral("立春"), QStringLiteral("雨水"), QStringLiteral("惊蛰")};
    return terms;
}

double radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

} // namespace

namespace {

constexpr double kUnixEpochJd = 2440587.5;
constexpr double kSynodicMonth = 29.530588861;
constexpr double kNewMoon2000 = 2451550.09766; // 6 January 2000, a mean new moon (Julian day)

// Terrestrial time ahead of universal time, in seconds (the Espenak and
// Meeus polynomial for 2005 to 2050, good to a second or so).
double deltaT(double jd)
{
    const double t = (jd - 2451545.0) / 365.25;
    return 62.92 + 0.32217 * t + 0.005589 * t * t;
}

// The Moon's apparent ecliptic longitude less the Sun's, -180 to 180.
double elongation(double jde)
{
    ln_lnlat_posn moon{};
    ln_lnlat_posn sun{};
    ln_get_lunar_ecl_coords(jde, &moon, 0); // the full lunar theory: a coarser one is minutes off
    ln_get_solar_ecl_coords(jde, &sun);
    double d = std::fmod(moon.lng - sun.lng, 360.0);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

// The civil date in China of mean lunation k's true new moon: Newton's
// steps on the elongation (the Moon gains about 12.19 degrees a day) from
// the mean new moon, with libnova's lunar (ELP 2000-82B) and solar (VSOP87)
// theories; within a couple of minutes of the published times.
QDate newMoonDayInChina(int k)
{
    thread_local QHash<int, QDate> known;
    if (const auto it = known.constFind(k); it != known.cend())
        return *it;
    double jde = kNewMoon2000 + kSynodicMonth * k;
    for (int i = 0; i < 12; ++i) {
        const double step = -elongation(jde) / 12.19;
        jde += step;
        if (std::fabs(step) < 1e-6)
            break;
    }
    const double jdUt = jde - deltaT(jde) / 86400.0;
    const QDate day =
        QDateTime::fromMSecsSinceEpoch(qint64(std::llround((jdUt - kUnixEpochJd) * 86400000.0)), chinaTime()).date();
    known.insert(k, day);
    return day;
}

// ICU's month of the Chinese calendar (its number and whether it is a leap
// month) in the middle of the month, where the day ICU gives its start on
// does not matter.
std::optional<LunarDate> icuLunarDateOf(QDate date)
{
    // ICU's calendars are not for sharing between threads; one per thread.
    thread_local std::unique_ptr<icu::Calendar> calendar = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> c(
            icu::Calendar::createInstance(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8("GMT+08:00")),
                                          icu::Locale("zh_CN@calendar=chinese"), status));
        return U_SUCCESS(status) ? std::move(c) : nullptr;
    }();
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(noonInChina(date), status);
    LunarDate out;
    out.month = calendar->get(UCAL_MONTH, status) + 1;
    out.day = calendar->get(UCAL_DATE, status);
    out.leapMonth = calendar->get(UCAL_IS_LEAP_MONTH, status) != 0;
    if (U_FAILURE(status))
        return std::nullopt;
    return out;
}

} // namespace

std::optional<LunarDate> lunarDateOf(QDate date)
{
    if (!date.isValid())
        return std::nullopt;
    // A month begins on the day of China's civil time (UTC+8) on which the
    // new moon falls. ICU 72 reckons the new moon with a short lunar theory
    // that is minutes off, and puts a new moon a few minutes from midnight
    // in Beijing (6 February 2027 at 23:56, 3 February 2030 at 00:07) on the
    // wrong day; the days are counted here from the new moon by the full
    // theory, and ICU names the month.
    const double jd = noonInChina(date) / 86400000.0 + kUnixEpochJd;
    int k = int(std::floor((jd - kNewMoon2000) / kSynodicMonth));
    while (newMoonDayInChina(k) > date)
        --k;
    while (newMoonDayInChina(k + 1) <= date)
        ++k;
    const QDate start = newMoonDayInChina(k);
    std::optional<LunarDate> out = icuLunarDateOf(start.addDays(14));
    if (!out)
        return std::nullopt;
    out->day = int(start.daysTo(date)) + 1;
    return out;
}

namespace {

// Every day of a civil year on the Chinese calendar, reckoned once per year
// and thread: the rules of a course all read the same year.
const QVector<std::optional<LunarDate>> &lunarYear(int year)
{
    thread_local QHash<int, QVector<std::optional<LunarDate>>> years;
    auto it = years.find(year);
    if (it == years.end()) {
        QVector<std::optional<LunarDate>> days;
        for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1))
            days << lunarDateOf(d);
        days << lunarDateOf(QDate(year + 1, 1, 1)); // where the year's last month ends
        it = years.insert(year, days);
    }
    return *it;
}

} // namespace

std::optional<QDate> dateOfLunarDay(int year, int month, int day)
{
    const QVector<std::optional<LunarDate>> &days = lunarYear(year);
    const QDate first(year, 1, 1);
    for (qsizetype i = 0; i + 1 < days.size(); ++i) {
        const std::optional<LunarDate> &l = days[i];
        if (!l)
            return std::nullopt;
        if (l->leapMonth || l->month != month)
            continue;
        if (day > 0 && l->day == day)
            return first.addDays(i);
        // The month's last day: the next day begins another month.
        if (day == 0 && days[i + 1] && (days[i + 1]->month != month || days[i + 1]->leapMonth))
            return first.addDays(i);
    }
    return std::nullopt;
}

double solarLongitude(const QDateTime &at)
{
    // Julian centuries of terrestrial time from J2000.0; terrestrial time
    // runs about 69 s ahead of the civil clock in these years.
    const double jd = at.toMSecsSinceEpoch() / 86400000.0 + 2440587.5 + 69.0 / 86400.0;
    const double t = (jd - 2451545.0) / 36525.0;
    const double l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
    const double m = radians(357.52911 + 35999.05029 * t - 0.0001537 * t * t);
    const double c = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(m)
                     + (0.019993 - 0.000101 * t) * std::sin(2 * m) + 0.000289 * std::sin(3 * m);
    const double omega = radians(125.04 - 1934.136 * t);
    const double apparent = l0 + c - 0.00569 - 0.00478 * std::sin(omega);
    return std::fmod(std::fmod(apparent, 360.0) + 360.0, 360.0);
}

std::optional<QDate> dateOfSolarTerm(int year, const QString &name)
{
    const qsizetype index = solarTerms().indexOf(name);
    if (index < 0)
        return std::nullopt;
    const double target = 15.0 * double(index);
    // How far the sun still has to go to the term's longitude, in (-180, 180].
    auto toGo = [target](const QDateTime &t) {
        double d = std::fmod(target - solarLongitude(t) + 360.0, 360.0);
        return d > 180.0 ? d - 360.0 : d;
    };
    for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1)) {
        const QDateTime start(d, QTime(0, 0), chinaTime());
        const QDateTime end = start.addDays(1);
        if (toGo(start) > 0 && toGo(end) <= 0)
            return d;
    }
    return std::nullopt;
}

namespace {

// A rule read: a lunar month and day (0: the month's last) or a term.
struct ParsedRule {
    int month = 0;
    int day = 0;
    QString term;
};

std::optional<ParsedRule> parseRule(const QString &rule, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<ParsedRule> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    static const QRegularExpression lunar(QStringLiteral("^lunar:(\\d{1,2})-(\\d{1,2}|last)$"));
    if (const QRegularExpressionMatch m = lunar.match(rule); m.hasMatch()) {
        const bool last = m.captured(2) == QLatin1String("last");
        const int month = m.captured(1).toInt();
        const int day = last ? 0 : m.captured(2).toInt();
        if (month < 1 || month > 12 || day > 30 || (day == 0 && !last))
            return fail(QStringLiteral("no such lunar day: %1").arg(rule));
        return ParsedRule{month, day, {}};
    }
    if (rule.startsWith(QLatin1String("term:"))) {
        const QString name = rule.mid(5);
        if (!solarTerms().contains(name))
            return fail(QStringLiteral("no such solar term: %1").arg(name));
        return ParsedRule{0, 0, name};
    }
    return fail(QStringLiteral("not a calendar rule: %1").arg(rule));
}

} // namespace

bool isCalendarRule(const QString &rule, QString *error)
{
    return parseRule(rule, error).has_value();
}

std::optional<QDate> dateOfRule(const QString &rule, int year, QString *error)
{
    const std::optional<ParsedRule> parsed = parseRule(rule, error);
    if (!parsed)
        return std::nullopt;
    if (!parsed->term.isEmpty())
        return dateOfSolarTerm(year, parsed->term);
    return dateOfLunarDay(year, parsed->month, parsed->day);
}

} // namespace orvalen::review
