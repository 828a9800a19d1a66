// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "practice/hiding.h"

namespace orvalen {

// Wraps through the four levels: Nothing (3) becomes (3 + 1) % 4 = 0, which is Full.
HidingLevel nextHidingLevel(HidingLevel level)
{
    return hidingLevelFromInt((int(level) + 1) % 4);
}

// 0, negatives and anything above 3 all give Full.
HidingLevel hidingLevelFromInt(int value)
{
    switch (value) {
    case 1:
        return HidingLevel::FirstLetters;
    case 2:
        return HidingLevel::ChineseOnly;
    case 3:
        return HidingLevel::Nothing;
    default:
        return HidingLevel::Full;
    }
}

// A value outside the enum gives an empty name.
QString hidingLevelName(HidingLevel level)
{
    switch (level) {
    case HidingLevel::Full:
        return QStringLiteral("全文");
    case HidingLevel::FirstLetters:
        return QStringLiteral("首字母");
    case HidingLevel::ChineseOnly:
        return QStringLiteral("只显示中文");
    case HidingLevel::Nothing:
        return QStringLiteral("全部隐藏");
    }
    return {};
}

// Works in one pass over a copy. inWord is false only before a word's first letter or digit, so
// that character stays and each later one becomes an underscore: "well-known 2024" gives
// "w___-k____ 2___".
QString maskFirstLetters(const QString &english)
{
    QString out = english;
    bool inWord = false;
    for (QChar &c : out) {
        if (c.isLetterOrNumber()) {
            if (inWord)
                c = u'_';
            inWord = true;
        } else if (c.isSpace() || c == u'-' || c == u'/') {
            inWord = false; // a new word begins after a space or a joining mark
        }
        // Other punctuation (an apostrophe inside "I'm") keeps the word going.
    }
    return out;
}

// ChineseOnly blanks the English, and Nothing returns both strings empty, as does a value outside
// the enum.
VisibleText visibleText(const QString &english, const QString &chinese, HidingLevel level)
{
    switch (level) {
    case HidingLevel::Full:
        return {english, chinese};
    case HidingLevel::FirstLetters:
        return {maskFirstLetters(english), chinese};
    case HidingLevel::ChineseOnly:
        return {QString(), chinese};
    case HidingLevel::Nothing:
        return {};
    }
    return {};
}

} // namespace orvalen
