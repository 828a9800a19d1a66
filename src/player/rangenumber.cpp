// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/rangenumber.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace orvalen {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Rounds half to even (the default rounding mode) into 16 bits.
std::optional<std::int16_t> roundTo16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value);
    if (r < std::numeric_limits<std::int16_t>::min() || r > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return std::int16_t(r);
}

// Reads sign, digits and an optional fraction from `pos`, skipping blanks
// anywhere inside when `blanksInside`. The characters read are collected in
// `number`; `pos` is left after the last character taken.
void scanNumber(QStringView text, qsizetype &pos, bool blanksInside, QString &number)
{
    auto skip = [&] {
        while (blanksInside && pos < text.size() && isBlank(text[pos]))
            ++pos;
    };
    skip();
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        number += text[pos++];
    skip();
    bool point = false;
    while (pos < text.size()) {
        const QChar c = text[pos];
        if (isDigit(c)) {
            number += c;
        } else if (c == u'.' && !point) {
            point = true;
            number += c;
        } else if (!(blanksInside && isBlank(c))) {
            break;
        }
        ++pos;
    }
}

bool hasDigit(const QString &number)
{
    for (QChar c : number)
        if (isDigit(c))
            return true;
    return false;
}

// The value of a scanned number (sign, digits, at most one point), read
// without regard to the user's locale. Too large a number is out of range.
std::optional<std::int16_t> valueOf(const QString &number)
{
    std::string chars = number.toStdString();
    if (!chars.empty() && chars.front() == '+')
        chars.erase(0, 1);
    double value = 0;
    const auto [end, ec] = std::from_chars(chars.data(), chars.data() + chars.size(), value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range)
        return std::nullopt;
    if (ec != std::errc() || end != chars.data() + chars.size())
        return std::nullopt;
    return roundTo16(value);
}

} // namespace

std::optional<std::int16_t> readRangeNumber(QStringView text)
{
    qsizetype pos = 0;
    QString number;
    scanNumber(text, pos, true, number);
    if (!hasDigit(number))
        return std::int16_t(0);
    return valueOf(number);
}

std::optional<std::int16_t> readPromptNumber(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    QString number;
    scanNumber(text, pos, false, number);
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    if (pos != text.size() || !hasDigit(number))
        return std::nullopt;
    return valueOf(number);
}

} // namespace orvalen
