// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "material/sentencekey.h"
#include "review/fsrs.h"
#include "review/reviewcards.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

namespace orvalen::review {

// One sentence of today's session and why it is in it.
struct SessionItem {
    enum class Kind { Due, New, SentenceOfDay };
    SentenceKey key;
    Kind kind = Kind::Due;
    friend bool operator==(const SessionItem &, const SessionItem &) = default;
};

// What today's session is made from.
struct SessionInput {
    QList<ReviewCard> due; // every card due by the end of today, new ones too, in any order
    int dueTotal = -1;     // how many are due when `due` holds only the first of them
    int dailyLimit = 50;   // due cards shown in one day at most
    int reviewedToday = 0; // due cards already reviewed today, counted against the limit
    // The course the learner is working through, in course order from
    // where they stopped, and how many new sentences a day.
    QList<SentenceKey> courseAhead;
    int newPerDay = 10;
    std::function<bool(const SentenceKey &)> isCard; // already a card: not new
    std::function<bool(const SentenceKey &)> exists; // the sentence can still be shown
    std::optional<SentenceKey> sentenceOfDay;
};

struct Session {
    QList<SessionItem> items;
    int dueLater = 0; // due, but past today's limit: kept for the next days
    int missing = 0;  // cards whose sentence is gone (a course deleted): kept aside
    int minutes = 0;  // an estimate of the time the session takes
    int count(SessionItem::Kind kind) const;
};

// Today's session: the due cards most overdue first up to the daily limit,
// then new sentences from the course in progress, then the sentence of the
// day unless it is already in.
Session composeSession(const SessionInput &input);

// The end of the day of `now` in its own time zone: what is due by then is
// due today.
QDateTime endOfDay(const QDateTime &now);

// The rating a dictation's score (0 to 100) proposes; the learner may take
// another.
Rating proposedRating(double score);

} // namespace orvalen::review
