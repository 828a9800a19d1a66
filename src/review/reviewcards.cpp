// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "review/reviewcards.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace orvalen::review {

const char *reviewSchemaSql()
{
    // Times are UTC in ISO 8601 with milliseconds, so that text order is
    // time order. A review log line's rating is 1 to 4, or 0 for a reset.
    return "CREATE TABLE IF NOT EXISTS review_cards (\n"
           "  course TEXT NOT NULL,\n"
           "  sentence INTEGER NOT NULL,\n"
           "  added TEXT NOT NULL,\n"
           "  state INTEGER NOT NULL DEFAULT 0,\n"
           "  due TEXT NULL,\n"
           "  stability REAL NOT NULL DEFAULT 0,\n"
           "  difficulty REAL NOT NULL DEFAULT 0,\n"
           "  scheduled_days INTEGER NOT NULL DEFAULT 0,\n"
           "  reps INTEGER NOT NULL DEFAULT 0,\n"
           "  lapses INTEGER NOT NULL DEFAULT 0,\n"
           "  last_review TEXT NULL,\n"
           "  suspended INTEGER NOT NULL DEFAULT 0 CHECK (suspended IN (0, 1)),\n"
           "  PRIMARY KEY (course, sentence)\n"
           ");\n"
           "CREATE INDEX IF NOT EXISTS review_cards_due ON review_cards (due);\n"
           "CREATE TABLE IF NOT EXISTS review_log (\n"
           "  id INTEGER PRIMARY KEY,\n"
           "  at TEXT NOT NULL,\n"
           "  course TEXT NOT NULL,\n"
           "  sentence INTEGER NOT NULL,\n"
           "  rating INTEGER NOT NULL,\n"
           "  state INTEGER NOT NULL,\n"
           "  elapsed_days INTEGER NOT NULL,\n"
           "  scheduled_days INTEGER NOT NULL,\n"
           "  stability REAL NOT NULL,\n"
           "  difficulty REAL NOT NULL\n"
           ");\n"
           "CREATE INDEX IF NOT EXISTS review_log_sentence ON review_log (course, sentence)";
}

namespace {

// An invalid time becomes a null string value, stored as NULL, which is how a card with no last
// review is written; a valid one is turned to UTC text of fixed width, so text comparisons in SQL
// follow time order.
QVariant timeValue(const QDateTime &t)
{
    return t.isValid() ? QVariant(t.toUTC().toString(Qt::ISODateWithMs)) : QVariant(QMetaType(QMetaType::QString));
}

// NULL gives an invalid QDateTime, the reverse of timeValue; any stored text is read back and
// turned to UTC.
QDateTime timeOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    return t.toUTC();
}

// The order of these columns is the order cardOf reads by index, so the two must change together.
const char *const kColumns =
    "course, sentence, added, state, due, stability, difficulty, scheduled_days, reps, lapses, last_review, suspended";

ReviewCard cardOf(const QSqlQuery &q)
{
    ReviewCard c;
    c.key = {q.value(0).toString(), q.value(1).toLongLong()};
    c.added = timeOf(q.value(2));
    const int state = q.value(3).toInt();
    // A stored state outside 0 to 3 is read as New rather than cast to a value the enum does not
    // name.
    c.schedule.state = state >= 0 && state <= 3 ? CardState(state) : CardState::New;
    // A card never reviewed is due from the moment it was made.
    c.schedule.due = q.value(4).isNull() ? c.added : timeOf(q.value(4));
    c.schedule.memory = {q.value(5).toDouble(), q.value(6).toDouble()};
    c.schedule.scheduledDays = q.value(7).toInt();
    c.schedule.reps = q.value(8).toInt();
    c.schedule.lapses = q.value(9).toInt();
    c.schedule.lastReview = timeOf(q.value(10));
    c.suspended = q.value(11).toBool();
    return c;
}

} // namespace

ReviewCards::ReviewCards(SqliteWrites db, Fsrs fsrs) : m_db(std::move(db)), m_fsrs(std::move(fsrs)) {}

bool ReviewCards::enrol(const SentenceKey &key, const QDateTime &now)
{
    return enrolAll({key}, now);
}

// INSERT OR IGNORE keeps an existing card for the same course and sentence untouched, so enrolling
// twice is harmless. The lambda holds its own copies of keys and now, so it does not depend on the
// caller's objects when it runs.
bool ReviewCards::enrolAll(const QList<SentenceKey> &keys, const QDateTime &now)
{
    if (keys.isEmpty())
        return true;
    return m_db.write(
        QStringLiteral("复习卡片"),
        [keys, now](QSqlDatabase &db, QString *error) {
            QSqlQuery q(db);
            // A new card is due at once, by the same index as the others.
            q.prepare(QStringLiteral(
                "INSERT OR IGNORE INTO review_cards (course, sentence, added, due) VALUES (?, ?, ?, ?)"));
            for (const SentenceKey &key : keys) {
                // Invalid keys are skipped without an error; the first failing insert stops the
                // loop and gives its error text.
                if (!key.isValid())
                    continue;
                q.addBindValue(key.course);
                q.addBindValue(key.id);
                q.addBindValue(timeValue(now));
                q.addBindValue(timeValue(now));
                if (!q.exec()) {
                    *error = q.lastError().text();
                    return false;
                }
            }
            return true;
        },
        &m_error);
}

// Waits for queued writes first, so a read sees every write made before it. The binds are
// positional: those of `where` first, then those of `order`.
QList<ReviewCard> ReviewCards::select(const QString &where, const QList<QVariant> &binds, const QString &order) const
{
    QList<ReviewCard> out;
    m_db.waitForWrites();
    QSqlQuery q(m_db.database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM review_cards WHERE %2 %3").arg(QLatin1String(kColumns), where, order));
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return out;
    }
    while (q.next())
        out << cardOf(q);
    return out;
}

// The primary key is (course, sentence), so at most one row matches.
std::optional<ReviewCard> ReviewCards::card(const SentenceKey &key) const
{
    const QList<ReviewCard> found =
        select(QStringLiteral("course = ? AND sentence = ?"), {key.course, key.id}, QString());
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

bool ReviewCards::write(const ReviewCard &c, int rating, CardState before, int elapsed, const QDateTime &loggedAt)
{
    // The log time is `loggedAt` when valid, else the card's last review, else the current UTC
    // time.
    const QDateTime at = loggedAt.isValid()                ? loggedAt
                         : c.schedule.lastReview.isValid() ? c.schedule.lastReview
                                                           : QDateTime::currentDateTimeUtc();
    // The card and its log line in one transaction: both or neither.
    return m_db.write(
        QStringLiteral("复习卡片"),
        [c, rating, before, elapsed, at](QSqlDatabase &db, QString *error) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                "UPDATE review_cards SET state = ?, due = ?, stability = ?, difficulty = ?, "
                "scheduled_days = ?, reps = ?, lapses = ?, last_review = ? WHERE course = ? AND sentence = ?"));
            const CardSchedule &s = c.schedule;
            for (const QVariant &v :
                 {QVariant(int(s.state)), timeValue(s.due), QVariant(s.memory.stability), QVariant(s.memory.difficulty),
                  QVariant(s.scheduledDays), QVariant(s.reps), QVariant(s.lapses), timeValue(s.lastReview),
                  QVariant(c.key.course), QVariant(c.key.id)})
                q.addBindValue(v);
            // An UPDATE that matches no row is not an SQL error, so the row count tells a missing
            // card apart and the log line is not written.
            if (!q.exec() || q.numRowsAffected() != 1) {
                *error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("no such card");
                return false;
            }
            QSqlQuery log(db);
            log.prepare(QStringLiteral("INSERT INTO review_log (at, course, sentence, rating, state, elapsed_days, "
                                       "scheduled_days, stability, difficulty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            // The log line pairs the state before the rating with the schedule after it.
            for (const QVariant &v : {timeValue(at), QVariant(c.key.course), QVariant(c.key.id), QVariant(rating),
                                      QVariant(int(before)), QVariant(elapsed), QVariant(s.scheduledDays),
                                      QVariant(s.memory.stability), QVariant(s.memory.difficulty)})
                log.addBindValue(v);
            if (log.exec())
                return true;
            *error = log.lastError().text();
            return false;
        },
        &m_error);
}

// Returns nothing when the card is missing or the write fails; otherwise the card with the
// schedule that was stored.
std::optional<ReviewCard> ReviewCards::review(const SentenceKey &key, Rating rating, const QDateTime &now)
{
    std::optional<ReviewCard> c = card(key);
    if (!c)
        return std::nullopt;
    const CardState before = c->schedule.state;
    // A new card has no last review to count from, so its elapsed days are 0. Otherwise, for
    // example, a last review late on the 3rd and a rating early on the 5th count as 2 by calendar
    // date.
    const int elapsed = before == CardState::New ? 0 : elapsedDays(c->schedule.lastReview, now);
    c->schedule = rate(m_fsrs, c->schedule, rating, now);
    if (!write(*c, int(rating), before, elapsed))
        return std::nullopt;
    return c;
}

bool ReviewCards::setSuspended(const SentenceKey &key, bool suspended)
{
    // The lookup gives a clear error for a missing card before a write is queued, and it waits for
    // earlier writes.
    if (!card(key)) {
        m_error = QStringLiteral("no such card");
        return false;
    }
    return m_db.write(
        QStringLiteral("复习卡片"),
        [key, suspended](QSqlDatabase &db, QString *error) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE review_cards SET suspended = ? WHERE course = ? AND sentence = ?"));
            q.addBindValue(suspended ? 1 : 0);
            q.addBindValue(key.course);
            q.addBindValue(key.id);
            if (q.exec() && q.numRowsAffected() == 1)
                return true;
            *error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("no such card");
            return false;
        },
        &m_error);
}

bool ReviewCards::reset(const SentenceKey &key, const QDateTime &now)
{
    std::optional<ReviewCard> c = card(key);
    if (!c)
        return false;
    const CardState before = c->schedule.state;
    // Default state is New with zero memory, reps and lapses, and an invalid last review that is
    // stored as NULL.
    c->schedule = CardSchedule{}; // no last review: the card starts again
    c->schedule.due = now;
    // Rating 0 marks the log line as a reset, and the counts that take only ratings above 0 leave
    // it out. It is dated `now` because the reset card has no last review.
    return write(*c, 0, before, 0, now);
}

QList<ReviewCard> ReviewCards::dueBy(const QDateTime &by, int limit) const
{
    // SQLite treats a negative LIMIT as no limit, so the default -1 returns every due card.
    // Ordering by the UTC text of `due` puts the most overdue first.
    return select(QStringLiteral("suspended = 0 AND due <= ?"), {timeValue(by), limit},
                  QStringLiteral("ORDER BY due LIMIT ?"));
}

// Uses the same filter as dueBy without a limit. On failure it gives 0 and sets the error text, so
// 0 alone does not tell an error from no due cards.
int ReviewCards::dueCount(const QDateTime &by) const
{
    m_db.waitForWrites();
    QSqlQuery q(m_db.database());
    q.prepare(QStringLiteral("SELECT count(*) FROM review_cards WHERE suspended = 0 AND due <= ?"));
    q.addBindValue(timeValue(by));
    if (!q.exec() || !q.next()) {
        m_error = q.lastError().text();
        return 0;
    }
    return q.value(0).toInt();
}

QList<ReviewCard> ReviewCards::newCards() const
{
    // enrolAll gives every card of one call the same `added` time, so rowid keeps those cards in
    // insertion order.
    return select(QStringLiteral("suspended = 0 AND state = 0"), {}, QStringLiteral("ORDER BY added, rowid"));
}

int ReviewCards::reviewCount(const SentenceKey &key) const
{
    m_db.waitForWrites();
    QSqlQuery q(m_db.database());
    // Rating above 0 leaves out reset lines, so only real ratings count; a failed query gives 0.
    q.prepare(QStringLiteral("SELECT count(*) FROM review_log WHERE course = ? AND sentence = ? AND rating > 0"));
    q.addBindValue(key.course);
    q.addBindValue(key.id);
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toInt();
}

int ReviewCards::reviewedSince(const QDateTime &since) const
{
    m_db.waitForWrites();
    QSqlQuery q(m_db.database());
    // DISTINCT over course and sentence counts a card rated twice since `since` once, and rating
    // above 0 leaves out resets.
    q.prepare(QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT course, sentence FROM review_log "
                             "WHERE at >= ? AND rating > 0)"));
    q.addBindValue(timeValue(since));
    if (!q.exec() || !q.next()) {
        m_error = q.lastError().text();
        return 0;
    }
    return q.value(0).toInt();
}

} // namespace orvalen::review
