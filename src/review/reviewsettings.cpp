// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "review/reviewsettings.h"

namespace orvalen::review {

namespace {

// The three names under which the settings are read and written; readReviewSettings and
// writeReviewSettings use the same ones, so changing a name leaves earlier stored values unread.
const QString kDailyLimit = QStringLiteral("review/dailyLimit");
const QString kNewPerDay = QStringLiteral("review/newPerDay");
const QString kRecipe = QStringLiteral("review/recipe");

// Gives `fallback` for an invalid, null or non-numeric value, and for a number outside [min, max].
// For example, a stored dailyLimit of 12000 with max 9999 gives the default 50.
int readInt(const QVariant &v, int min, int max, int fallback)
{
    bool ok = false;
    const int n = v.isValid() && !v.isNull() ? v.toInt(&ok) : 0;
    return ok && n >= min && n <= max ? n : fallback;
}

} // namespace

QString reviewRecipeName(ReviewRecipe recipe)
{
    switch (recipe) {
    case ReviewRecipe::ListenAndSay:
        return QStringLiteral("听、跟说、显示、评分");
    case ReviewRecipe::RecallFromChinese:
        return QStringLiteral("看中文回想英文");
    case ReviewRecipe::Dictation:
        return QStringLiteral("听写");
    }
    // Reached only for a number cast to ReviewRecipe that names no recipe; the name is then empty.
    return {};
}

ReviewSettings readReviewSettings(const std::function<QVariant(const QString &)> &value)
{
    const ReviewSettings defaults;
    ReviewSettings s;
    // A limit of 0 is the learner's choice: no reviews (or no new sentences) today.
    s.dailyLimit = readInt(value(kDailyLimit), 0, ReviewSettings::kMaxDailyLimit, defaults.dailyLimit);
    s.newPerDay = readInt(value(kNewPerDay), 0, ReviewSettings::kMaxNewPerDay, defaults.newPerDay);
    // The recipe is stored as its number, and only 0 to 2 are taken: a stored 3 gives
    // ListenAndSay, the default.
    s.recipe = ReviewRecipe(readInt(value(kRecipe), 0, int(ReviewRecipe::Dictation), int(defaults.recipe)));
    return s;
}

bool writeReviewSettings(const ReviewSettings &settings,
                         const std::function<bool(const QString &, const QVariant &)> &setValue)
{
    // The && stops at the first refused value, so the values before it stay written and those
    // after it are not tried.
    return setValue(kDailyLimit, settings.dailyLimit) && setValue(kNewPerDay, settings.newPerDay)
           && setValue(kRecipe, int(settings.recipe));
}

HidingLevel openingHiding(ReviewRecipe recipe)
{
    switch (recipe) {
    case ReviewRecipe::ListenAndSay:
    case ReviewRecipe::Dictation:
        return HidingLevel::Nothing;
    case ReviewRecipe::RecallFromChinese:
        return HidingLevel::ChineseOnly;
    }
    // Reached only for a number that names no recipe, which then shows everything.
    return HidingLevel::Nothing;
}

HidingLevel hidingAfterReveal(ReviewRecipe recipe, HidingLevel shown)
{
    // Toggles between whole and recipe view: for RecallFromChinese, ChineseOnly goes to Full and
    // Full goes back to ChineseOnly; for the other recipes, Nothing goes to Full and back.
    return shown == HidingLevel::Full ? openingHiding(recipe) : HidingLevel::Full;
}

} // namespace orvalen::review
