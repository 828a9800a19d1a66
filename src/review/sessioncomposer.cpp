// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "review/sessioncomposer.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace orvalen::review {

namespace {

// Seconds a sentence takes in the review recipe: listened to, said, rated;
// a new one is heard more often.
constexpr int kSecondsPerReview = 30;
// Applies to every item that is not Due, the sentence of the day included.
constexpr int kSecondsPerNew = 60;

using KeyId = std::pair<QString, qint64>;
// Items are told apart by course and id only, so the same sentence is never taken twice.
KeyId idOf(const SentenceKey &k)
{
    return {k.course, k.id};
}

} // namespace

int Session::count(SessionItem::Kind kind) const
{
    return int(std::count_if(items.begin(), items.end(), [kind](const SessionItem &i) { return i.kind == kind; }));
}

Session composeSession(const SessionInput &in)
{
    Session out;
    QList<ReviewCard> due;
    // A card counts as missing only when `exists` is set; suspended cards are dropped without
    // being counted anywhere.
    for (const ReviewCard &c : in.due) {
        if (in.exists && !in.exists(c.key))
            ++out.missing;
        else if (!c.suspended)
            due << c;
    }
    // Oldest due date first; stable, so cards due at the same moment keep their input order.
    std::stable_sort(due.begin(), due.end(),
                     [](const ReviewCard &a, const ReviewCard &b) { return a.schedule.due < b.schedule.due; });
    // Reviews already done use up the limit: with a limit of 50 and 60 reviewed today, room is 0
    // and every due card goes to dueLater.
    const int room = std::max(0, in.dailyLimit - in.reviewedToday);
    QSet<KeyId> taken;
    for (const ReviewCard &c : due) {
        // Only due items have been added so far, so this count is the number taken.
        if (out.count(SessionItem::Kind::Due) >= room) {
            ++out.dueLater;
            continue;
        }
        out.items << SessionItem{c.key, SessionItem::Kind::Due};
        taken.insert(idOf(c.key));
    }
    // Cards beyond the loaded list are due as well. For example, a dueTotal of 120 with 100 loaded
    // adds 20. The default -1 never adds any.
    if (in.dueTotal > int(in.due.size()))
        out.dueLater += in.dueTotal - int(in.due.size());
    int added = 0;
    for (const SentenceKey &k : in.courseAhead) {
        if (added >= in.newPerDay)
            break;
        // Skipped sentences do not count toward newPerDay, so the loop reads on until it has
        // enough new sentences or the course runs out.
        if (!k.isValid() || taken.contains(idOf(k)) || (in.isCard && in.isCard(k)) || (in.exists && !in.exists(k)))
            continue;
        out.items << SessionItem{k, SessionItem::Kind::New};
        taken.insert(idOf(k));
        ++added;
    }
    if (in.sentenceOfDay && in.sentenceOfDay->isValid() && !taken.contains(idOf(*in.sentenceOfDay)))
        out.items << SessionItem{*in.sentenceOfDay, SessionItem::Kind::SentenceOfDay};
    // For example, 3 due, 2 new and a sentence of the day give 90 + 180 = 270 s, and ceil(4.5)
    // gives 5 minutes.
    const int seconds = out.count(SessionItem::Kind::Due) * kSecondsPerReview
                        + (out.items.size() - out.count(SessionItem::Kind::Due)) * kSecondsPerNew;
    out.minutes = int(std::ceil(seconds / 60.0));
    return out;
}

QDateTime endOfDay(const QDateTime &now)
{
    // The last millisecond of `now`'s own date, in `now`'s time zone.
    return QDateTime(now.date(), QTime(23, 59, 59, 999), now.timeZone());
}

Rating proposedRating(double score)
{
    // Each threshold includes its lower bound: 100 or more gives Easy, 95 gives Good, 60 gives
    // Hard, and 59.9 gives Again.
    if (score >= 100)
        return Rating::Easy;
    if (score >= 90)
        return Rating::Good;
    if (score >= 60)
        return Rating::Hard;
    return Rating::Again;
}

} // namespace orvalen::review
