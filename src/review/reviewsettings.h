// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/hiding.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace orvalen::review {

// How 今日 runs each sentence: listen, say it and reveal the text; recall
// the English from the Chinese; or write it down as a dictation.
// The numbers are stored.
enum class ReviewRecipe { ListenAndSay = 0, RecallFromChinese = 1, Dictation = 2 };

QString reviewRecipeName(ReviewRecipe recipe);

// What the learner sets for today's review.
struct ReviewSettings {
    int dailyLimit = 50; // due cards in one day at most
    int newPerDay = 10;  // new sentences from the course in progress
    ReviewRecipe recipe = ReviewRecipe::ListenAndSay;
    friend bool operator==(const ReviewSettings &, const ReviewSettings &) = default;

    static constexpr int kMaxDailyLimit = 9999;
    static constexpr int kMaxNewPerDay = 999;
};

// The settings from stored values by name ("review/dailyLimit",
// "review/newPerDay", "review/recipe"); anything missing, unreadable or
// out of range gives the default for that value.
ReviewSettings readReviewSettings(const std::function<QVariant(const QString &)> &value);
// Writes each value by name; false as soon as one is not stored.
bool writeReviewSettings(const ReviewSettings &settings,
                         const std::function<bool(const QString &, const QVariant &)> &setValue);

// What the learner sees of a sentence of today when it comes up.
HidingLevel openingHiding(ReviewRecipe recipe);
// H in today's review reveals the whole sentence, and hides it again as
// the recipe does.
HidingLevel hidingAfterReveal(ReviewRecipe recipe, HidingLevel shown);

} // namespace orvalen::review
