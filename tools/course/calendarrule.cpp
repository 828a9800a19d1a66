// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "calendarrule.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvalen::course {

namespace {

// The 24 solar terms, from the start of spring.
const QStringList &solarTerms()
{
    // The names are split on single spaces into 24 entries in order, and a term rule must equal
    // one of them exactly.
    static const QStringList terms = QString::fromUtf8("立春 雨水 惊蛰 春分 清明 谷雨 立夏 小满 芒种 夏至 小暑 大暑 "
                                                       "立秋 处暑 白露 秋分 寒露 霜降 立冬 小雪 大雪 冬至 小寒 大寒")
                                         .split(u' ');
    return terms;
}

const QString kForms = QStringLiteral("lunar:M-D, lunar:12-last or term:<solar term>");

} // namespace

QString calendarRuleProblem(const QString &rule)
{
    // The rule is split at its first colon only, so "term:a:b" gives kind "term" and value "a:b".
    // A bare "term" fails as an unknown term "", and a bare "lunar" fails as not a month and day.
    const qsizetype colon = rule.indexOf(u':');
    const QString kind = colon < 0 ? rule : rule.left(colon);
    const QString value = colon < 0 ? QString() : rule.mid(colon + 1);
    if (kind == QLatin1String("term")) {
        if (!solarTerms().contains(value))
            return QStringLiteral("unknown solar term \"%1\" in the date rule; a term is one of the 24 "
                                  "by its Chinese name, e.g. term:冬至")
                .arg(value);
        return {};
    }
    if (kind != QLatin1String("lunar"))
        return QStringLiteral("unknown date rule \"%1\"; a date rule is %2").arg(rule, kForms);
    // One or two digits, a dash, then one or two digits or "last". "1-15" and "12-last" match,
    // "13-1" matches but fails the range check below, and "1-031" does not match.
    static const QRegularExpression monthDay(QStringLiteral("^(\\d{1,2})-(\\d{1,2}|last)$"));
    const QRegularExpressionMatch m = monthDay.match(value);
    if (!m.hasMatch())
        return QStringLiteral("date rule \"%1\" is not a month and day; a date rule is %2").arg(rule, kForms);
    // The capture is one or two digits, so toInt always succeeds. "0-5" gives month 0 and is
    // refused.
    const int month = m.captured(1).toInt();
    if (month < 1 || month > 12)
        return QStringLiteral("lunar month %1 in the date rule \"%2\" is not between 1 and 12").arg(month).arg(rule);
    if (m.captured(2) == QLatin1String("last")) {
        // Only the year's last day is wanted (除夕); other months' ends have no festival.
        if (month != 12)
            return QStringLiteral("date rule \"%1\": only the twelfth month's last day (lunar:12-last) is a rule")
                .arg(rule);
        return {};
    }
    // Every month accepts days 1 to 30; the length of a given month is not checked here.
    const int day = m.captured(2).toInt();
    if (day < 1 || day > 30)
        return QStringLiteral("lunar day %1 in the date rule \"%2\" is not between 1 and 30").arg(day).arg(rule);
    return {};
}

} // namespace orvalen::course
