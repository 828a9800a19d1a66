// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/hiding.h"

#include <QString>
#include <QStringList>
#include <QMetaType>
#include <QVector>

#include <optional>

namespace orvalen {

// One step of a drill recipe.
//  Listen:    plays the sentence `count` times at `speed`; the gap steps
//             right after it follow each of those plays.
//  Gap:       silence of `seconds` plus `factor` times the sentence's length,
//             so the learner has time to say it.
//  Dictation: the learner types what was heard; the drill waits for it.
//  ShowText:  the whole text appears, whatever is hidden.
//  Advance:   the next sentence of the drill starts from the first step.
struct RecipeStep {
    // Record: a take of the sentence, for at most seconds + factor × its
    // length; Shadow: the same while the model plays (the learner speaks
    // along with it); Compare: the model, then the last take at its loudness.
    enum class Kind { Listen, Gap, Dictation, ShowText, Advance, Record, Compare, Shadow };
    Kind kind = Kind::Listen;
    int count = 1;
    double speed = 1.0;
    double seconds = 0.0;
    double factor = 0.0;

    static RecipeStep listen(int count, double speed = 1.0) { return {Kind::Listen, count, speed, 0, 0}; }
    static RecipeStep gap(double seconds, double factor) { return {Kind::Gap, 1, 1.0, seconds, factor}; }
    static RecipeStep dictation() { return {Kind::Dictation, 1, 1.0, 0, 0}; }
    static RecipeStep showText() { return {Kind::ShowText, 1, 1.0, 0, 0}; }
    static RecipeStep advance() { return {Kind::Advance, 1, 1.0, 0, 0}; }
    static RecipeStep record(double seconds, double factor) { return {Kind::Record, 1, 1.0, seconds, factor}; }
    static RecipeStep compare() { return {Kind::Compare, 1, 1.0, 0, 0}; }
    static RecipeStep shadow(double seconds, double factor) { return {Kind::Shadow, 1, 1.0, seconds, factor}; }

    friend bool operator==(const RecipeStep &, const RecipeStep &) = default;
};

// The stored name of a kind ("listen", "gap", ...) and back.
QString stepKindKey(RecipeStep::Kind kind);
std::optional<RecipeStep::Kind> stepKindFromKey(const QString &key);
// A short text for the progress line and the editor ("听 ×2 (0.9×)").
QString describeStep(const RecipeStep &step);

struct Recipe {
    QString name;
    QVector<RecipeStep> steps;
    // The hiding level while the drill runs (背诵 shows only the Chinese);
    // none keeps the learner's own.
    std::optional<HidingLevel> hiding;
    bool builtIn = false;

    friend bool operator==(const Recipe &, const Recipe &) = default;
};

inline constexpr double kMinSpeed = 0.5;
inline constexpr double kMaxSpeed = 1.5;

// What is wrong with a recipe, one message per fault; empty when it can run.
QStringList validateRecipe(const Recipe &recipe);

// The recipes that ship with the program: 跟读, 听写, 背诵, 跟读录音, 同步跟读.
const QVector<Recipe> &builtInRecipes();

} // namespace orvalen

Q_DECLARE_METATYPE(orvalen::Recipe)
