// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

namespace orvalen {

// How much of the current sentence the learner sees, from everything to
// nothing. H steps through them in this order and back to the start.
enum class HidingLevel { Full = 0, FirstLetters = 1, ChineseOnly = 2, Nothing = 3 };

HidingLevel nextHidingLevel(HidingLevel level);
// A stored number as a level; anything unknown is Full.
HidingLevel hidingLevelFromInt(int value);
QString hidingLevelName(HidingLevel level);

// Each word's first letter with the rest of it as underscores; spaces and
// punctuation stay where they are ("I'm fine." -> "I'_ f___.").
QString maskFirstLetters(const QString &english);

// What the learner sees of a sentence at a level.
struct VisibleText {
    QString english;
    QString chinese;
};
VisibleText visibleText(const QString &english, const QString &chinese, HidingLevel level);

} // namespace orvalen
