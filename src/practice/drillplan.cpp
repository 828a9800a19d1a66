// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "practice/drillplan.h"

#include <algorithm>
#include <cmath>

namespace orvalen {

// Walks the recipe once, and a Listen step also takes the Gap steps right after it. For example,
// Listen (count 2), Gap, Gap, Dictation gives Play 1/2, Gap, Gap, Play 2/2, Gap, Gap, Dictation. A
// Gap with no Listen before it is planned once, as 1 of 1 at speed 1.0.
QVector<DrillAction> planDrill(const Recipe &recipe)
{
    QVector<DrillAction> plan;
    const auto &steps = recipe.steps;
    for (int i = 0; i < steps.size(); ++i) {
        const RecipeStep &s = steps[i];
        switch (s.kind) {
        case RecipeStep::Kind::Listen: {
            int afterGaps = i + 1;
            while (afterGaps < steps.size() && steps[afterGaps].kind == RecipeStep::Kind::Gap)
                ++afterGaps;
            for (int r = 1; r <= s.count; ++r) {
                plan.push_back({DrillAction::Kind::Play, i, r, s.count, s.speed, 0, 0});
                for (int g = i + 1; g < afterGaps; ++g)
                    plan.push_back({DrillAction::Kind::Gap, g, r, s.count, s.speed, steps[g].seconds, steps[g].factor});
            }
            // Moves on past the last gap taken, so the loop's increment reaches the next step that
            // is not a gap and no gap is planned twice. With a count of 0, the listen step and its
            // gaps yield nothing.
            i = afterGaps - 1; // its gaps are taken
            break;
        }
        case RecipeStep::Kind::Gap:
            plan.push_back({DrillAction::Kind::Gap, i, 1, 1, 1.0, s.seconds, s.factor});
            break;
        case RecipeStep::Kind::Dictation:
            // Fields left out keep their defaults: repeat 1 of 1, speed 1.0, and no seconds or
            // factor.
            plan.push_back({DrillAction::Kind::Dictation, i});
            break;
        case RecipeStep::Kind::ShowText:
            plan.push_back({DrillAction::Kind::ShowText, i});
            break;
        case RecipeStep::Kind::Record:
            plan.push_back({DrillAction::Kind::Record, i, 1, 1, 1.0, s.seconds, s.factor});
            break;
        case RecipeStep::Kind::Shadow:
            plan.push_back({DrillAction::Kind::Shadow, i, 1, 1, 1.0, s.seconds, s.factor});
            break;
        case RecipeStep::Kind::Compare:
            plan.push_back({DrillAction::Kind::Compare, i});
            break;
        case RecipeStep::Kind::Advance:
            plan.push_back({DrillAction::Kind::Advance, i});
            break;
        }
    }
    return plan;
}

// A negative sentence length counts as 0, and a speed of 0 or below counts as 1.0. For example,
// 1.5 s with factor 1 and 300 units heard at 0.75 gives 150 + 400 = 550 units. A total below 0
// gives 0.
std::int32_t gapUnits(const DrillAction &gap, std::int32_t sentenceUnits)
{
    const double heard = double(std::max(0, sentenceUnits)) / (gap.speed > 0 ? gap.speed : 1.0);
    return std::int32_t(std::lround(std::max(0.0, gap.seconds * 100.0 + gap.factor * heard)));
}

QString describeAction(const DrillAction &action)
{
    switch (action.kind) {
    case DrillAction::Kind::Play:
        return QStringLiteral("听 %1/%2").arg(action.repeat).arg(action.repeats);
    case DrillAction::Kind::Gap:
        return QStringLiteral("停顿，请跟说");
    case DrillAction::Kind::Dictation:
        return QStringLiteral("听写");
    case DrillAction::Kind::ShowText:
        return QStringLiteral("显示全文");
    case DrillAction::Kind::Advance:
        return QStringLiteral("下一句");
    case DrillAction::Kind::Record:
        return QStringLiteral("录音，请说这一句");
    case DrillAction::Kind::Compare:
        return QStringLiteral("原声和你的录音");
    case DrillAction::Kind::Shadow:
        return QStringLiteral("边听边说，正在录音");
    }
    return {};
}

// Rounds to the nearest 0.05 before clamping to kMinSpeed–kMaxSpeed. For example, 0.8 × 1.3 =
// 1.04, which is 20.8 steps, rounded to 21, giving 1.05.
double combinedSpeed(double stepSpeed, double learnerSpeed)
{
    const double steps = std::round(stepSpeed * learnerSpeed * 20.0);
    return std::clamp(steps / 20.0, kMinSpeed, kMaxSpeed);
}

} // namespace orvalen
