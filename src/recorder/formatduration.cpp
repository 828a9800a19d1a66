// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/formatduration.h"

namespace orvalen {

QString FormatDuration(std::int32_t seconds)
{
    // Clamping to zero first keeps a minus sign out of the text.
    const std::int32_t s = seconds < 0 ? 0 : seconds;
    const std::int32_t wholeMinutes = s / 60;
    const std::int32_t hours = wholeMinutes / 60;
    const std::int32_t minutes = wholeMinutes % 60;
    QString text;
    if (hours > 0)
        text = QString::number(hours) + QStringLiteral("时");
    // For example, 3725 s gives 62 whole minutes, so 1 hour, 2 minutes and 5 seconds: "1时02分05秒".
    text += QStringLiteral("%1分%2秒").arg(minutes, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return text;
}

std::int32_t secondsOfPosition(std::int32_t milliseconds)
{
    if (milliseconds <= 0)
        return 0;
    const std::int32_t whole = milliseconds / 1000;
    const std::int32_t rest = milliseconds % 1000;
    // A tie goes to the even neighbour: 2500 ms has whole 2 (even) and stays 2, while 3500 ms has
    // whole 3 (odd) and becomes 4.
    if (rest > 500 || (rest == 500 && whole % 2 != 0))
        return whole + 1;
    return whole;
}

} // namespace orvalen
