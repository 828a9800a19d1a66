// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/recipe.h"

#include <QVector>

#include <cstdint>

namespace orvalen {

// A recipe unrolled into what happens to one sentence, in order: a listen
// step of count n becomes n plays, each followed by the gap steps right
// after it.
struct DrillAction {
    enum class Kind { Play, Gap, Dictation, ShowText, Advance, Record, Compare, Shadow };
    Kind kind = Kind::Play;
    int step = 0;   // the recipe step it comes from, from 0
    int repeat = 1; // which play of a listen step, from 1
    int repeats = 1;
    double speed = 1.0; // Play: the step's speed; Gap: the speed of the play before it
    double seconds = 0;
    double factor = 0;

    friend bool operator==(const DrillAction &, const DrillAction &) = default;
};

QVector<DrillAction> planDrill(const Recipe &recipe);

// A gap's length in position units: its seconds, plus its factor times the
// sentence as it was heard (its length at the speed of the play before).
std::int32_t gapUnits(const DrillAction &gap, std::int32_t sentenceUnits);

// The progress line's name for an action ("听 1/2", "停顿").
QString describeAction(const DrillAction &action);

// speed × the learner's own, on the engine's steps of 0.05 within 0.5–1.5.
double combinedSpeed(double stepSpeed, double learnerSpeed);

} // namespace orvalen
