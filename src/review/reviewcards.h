// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/sqlitewriter.h"
#include "material/sentencekey.h"
#include "review/fsrs.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace orvalen::review {

// The statements that make the cards and the review log in the learner
// database (its schema version 5).
const char *reviewSchemaSql();

struct ReviewCard {
    SentenceKey key;
    CardSchedule schedule;
    bool suspended = false;
    QDateTime added; // UTC
};

// The learner's review cards and the log of every review, in learner.db.
// A card is made once per sentence and never deleted by what happens to the
// sentence (unmarking it, a course updated): its history stays. Times are
// stored in UTC and given back in UTC. Given a writer, the writes are
// queued for it (a failure is told by the writer) and a read waits for them.
class ReviewCards {
public:
    explicit ReviewCards(SqliteWrites db, Fsrs fsrs = Fsrs());

    // Makes a new card for the sentence unless it has one. False only when
    // the database would not take it (error() says why).
    bool enrol(const SentenceKey &key, const QDateTime &now);
    // The same for many sentences in one transaction.
    bool enrolAll(const QList<SentenceKey> &keys, const QDateTime &now);

    std::optional<ReviewCard> card(const SentenceKey &key) const;
    // Rates a card at `now`: its new schedule and a line in the review log,
    // both or neither.
    std::optional<ReviewCard> review(const SentenceKey &key, Rating rating, const QDateTime &now);
    bool setSuspended(const SentenceKey &key, bool suspended);
    // Back to new, as if never reviewed; the review log keeps what was.
    bool reset(const SentenceKey &key, const QDateTime &now);

    // Cards due by `by`, most overdue first: a card never reviewed is due
    // from when it was made. Suspended cards are left out.
    // At most `limit` of them when it is not negative: a session needs only
    // the first, and reading thousands would keep the window waiting.
    QList<ReviewCard> dueBy(const QDateTime &by, int limit = -1) const;
    int dueCount(const QDateTime &by) const;
    // Cards never reviewed, in the order they were made.
    QList<ReviewCard> newCards() const;
    // How many reviews the log holds for a card.
    int reviewCount(const SentenceKey &key) const;
    // How many cards were rated at or after `since` (a card rated twice
    // counts once): what today's limit has already let through.
    int reviewedSince(const QDateTime &since) const;

    const Fsrs &scheduler() const { return m_fsrs; }
    QString errorString() const { return m_error; }

private:
    QList<ReviewCard> select(const QString &where, const QList<QVariant> &binds, const QString &order) const;
    // One transaction: the card and its log line, dated `loggedAt` when
    // given, else at the card's last review.
    bool write(const ReviewCard &card, int rating, CardState before, int elapsed, const QDateTime &loggedAt = {});

    SqliteWrites m_db;
    Fsrs m_fsrs;
    mutable QString m_error;
};

} // namespace orvalen::review
