// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "review/progressfigures.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>

namespace orvalen::review {

namespace {

QString utcText(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// SQLite's modifier that turns a stored UTC time into the learner's own.
QString offsetModifier(const QDateTime &now)
{
    return QStringLiteral("%1 seconds").arg(now.offsetFromUtc());
}

} // namespace

DayRuns runsOfDays(QList<QDate> days, QDate today)
{
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    DayRuns runs;
    int run = 0;
    QDate previous;
    for (const QDate &d : std::as_const(days)) {
        if (d > today)
            break; // a log row dated in the future makes no run
        run = previous.isValid() && previous.daysTo(d) == 1 ? run + 1 : 1;
        runs.longest = std::max(runs.longest, run);
        previous = d;
    }
    // Today not practised yet does not break the run that ended yesterday.
    if (previous.isValid() && previous.daysTo(today) <= 1)
        runs.current = run;
    return runs;
}

ProgressCalculator::ProgressCalculator(QSqlDatabase db, std::function<QDateTime()> now)
    : m_db(std::move(db)), m_now(std::move(now))
{}

const char *progressSchemaSql()
{
    // The logs by time, for the days since the cache; the cache holds each
    // closed day's minutes (0 for a day without practice) with the UTC
    // offset they were counted in.
    // The dictations alone by time: reading them through the index of every
    // row would visit the whole log.
    return "CREATE INDEX IF NOT EXISTS practice_log_at ON practice_log (at);\n"
           "CREATE INDEX IF NOT EXISTS practice_log_dictation ON practice_log (at) WHERE kind = 'dictation';\n"
           "CREATE INDEX IF NOT EXISTS review_log_at ON review_log (at);\n"
           "CREATE TABLE IF NOT EXISTS progress_days (\n"
           "  day TEXT PRIMARY KEY,\n"
           "  minutes INTEGER NOT NULL,\n"
           "  utc_offset INTEGER NOT NULL\n"
           ")";
}

QMap<QDate, int> ProgressCalculator::minutesPerDay(const QDateTime &now)
{
    const int offset = now.offsetFromUtc();
    const QDate today = now.date();
    QMap<QDate, int> out;
    QDate cachedUntil; // the first day not in the cache
    bool cacheMoved = false;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT day, minutes, utc_offset FROM progress_days"))) {
        while (q.next()) {
            const QDate d = QDate::fromString(q.value(0).toString(), Qt::ISODate);
            if (q.value(2).toInt() != offset)
                cacheMoved = true; // the learner's days are others now
            if (!d.isValid() || d >= today)
                continue;
            out.insert(d, q.value(1).toInt());
            if (!cachedUntil.isValid() || d >= cachedUntil)
                cachedUntil = d.addDays(1);
        }
    }
    if (cacheMoved) {
        out.clear();
        cachedUntil = QDate();
        QSqlQuery(m_db).exec(QStringLiteral("DELETE FROM progress_days"));
    }

    const QString modifier = offsetModifier(now);
    const QString from = cachedUntil.isValid() ? utcText(QDateTime(cachedUntil, QTime(0, 0), QTimeZone(offset)))
                                               : QStringLiteral(""); // not null: every time is after it
    q.prepare(
        QStringLiteral("SELECT substr(m, 1, 10), count(*) FROM ("
                       "  SELECT DISTINCT strftime('%Y-%m-%d %H:%M', at, ?) AS m FROM practice_log WHERE at >= ?"
                       "  UNION SELECT strftime('%Y-%m-%d %H:%M', at, ?) FROM review_log WHERE at >= ? AND rating > 0"
                       ") GROUP BY 1"));
    q.addBindValue(modifier);
    q.addBindValue(from);
    q.addBindValue(modifier);
    q.addBindValue(from);
    QMap<QDate, int> fresh;
    if (!q.exec()) {
        m_error = q.lastError().text();
        return out;
    }
    while (q.next()) {
        const QDate d = QDate::fromString(q.value(0).toString(), Qt::ISODate);
        if (d.isValid())
            fresh.insert(d, q.value(1).toInt());
    }
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        out.insert(it.key(), it.value());

    // The closed days read from the logs go into the cache. A learner.db
    // that cannot be written still gives the right figures, only slower.
    const QDate first = cachedUntil.isValid() ? cachedUntil : (fresh.isEmpty() ? today : fresh.firstKey());
    if (first < today && m_db.transaction()) {
        QSqlQuery insert(m_db);
        insert.prepare(
            QStringLiteral("INSERT OR REPLACE INTO progress_days (day, minutes, utc_offset) VALUES (?, ?, ?)"));
        bool ok = true;
        for (QDate d = first; ok && d < today; d = d.addDays(1)) {
            insert.addBindValue(d.toString(Qt::ISODate));
            insert.addBindValue(fresh.value(d));
            insert.addBindValue(offset);
            ok = insert.exec();
        }
        if (!ok || !m_db.commit())
            m_db.rollback();
    }
    return out;
}

ProgressFigures ProgressCalculator::figures(const QMap<QString, int> &courseSizes)
{
    const QDateTime now = m_now();
    const QString offset = offsetModifier(now);
    ProgressFigures f;
    f.today = now.date();
    const QDate yearAgo = f.today.addYears(-1).addDays(1);
    auto fail = [this](const QSqlQuery &q) { m_error = q.lastError().text(); };

    // Minutes with any practice, per day of the learner's own: the days
    // before today from the cache, the rest from the logs.
    const QMap<QDate, int> perDay = minutesPerDay(now);
    QList<QDate> days;
    for (auto it = perDay.begin(); it != perDay.end(); ++it) {
        if (it.value() <= 0 || it.key() > f.today)
            continue;
        days << it.key();
        if (it.key() >= yearAgo)
            f.minutesByDay.insert(it.key(), it.value());
    }
    const DayRuns runs = runsOfDays(days, f.today);
    f.currentRun = runs.current;
    f.longestRun = runs.longest;

    // Dictation accuracy per day over the last year.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT date(at, ?) AS d, avg(result), count(*) FROM practice_log "
                             "WHERE kind = 'dictation' AND result IS NOT NULL AND at >= ? GROUP BY d ORDER BY d"));
    q.addBindValue(offset);
    q.addBindValue(utcText(QDateTime(yearAgo, QTime(0, 0), now.timeZone())));
    if (q.exec()) {
        while (q.next()) {
            const QDate d = QDate::fromString(q.value(0).toString(), Qt::ISODate);
            if (d.isValid() && d <= f.today)
                f.accuracy << AccuracyDay{d, q.value(1).toDouble(), q.value(2).toInt()};
        }
    } else
        fail(q);

    // New, learning and known per course the learner has; cards of a
    // course that is gone are not shown.
    q.prepare(QStringLiteral("SELECT course, sum(state <> 0 AND stability <= ?), sum(state <> 0 AND stability > ?) "
                             "FROM review_cards GROUP BY course"));
    q.addBindValue(kKnownStabilityDays);
    q.addBindValue(kKnownStabilityDays);
    QMap<QString, std::pair<int, int>> reviewed;
    if (q.exec()) {
        while (q.next())
            reviewed.insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toInt()});
    } else
        fail(q);
    for (auto it = courseSizes.begin(); it != courseSizes.end(); ++it) {
        CourseProgress c{it.key(), it.value()};
        const auto [learning, known] = reviewed.value(it.key());
        c.learning = learning;
        c.known = known;
        c.newCount = std::max(0, c.total - learning - known);
        f.courses << c;
    }

    // Reviews due on each of the next 30 days; what is overdue is due today.
    f.dueByDay = QList<int>(30, 0);
    const QDateTime horizon(f.today.addDays(30), QTime(0, 0), now.timeZone());
    q.prepare(QStringLiteral("SELECT date(due, ?) AS d, count(*) FROM review_cards "
                             "WHERE suspended = 0 AND due < ? GROUP BY d"));
    q.addBindValue(offset);
    q.addBindValue(utcText(horizon));
    if (q.exec()) {
        while (q.next()) {
            const QDate d = QDate::fromString(q.value(0).toString(), Qt::ISODate);
            if (!d.isValid())
                continue;
            const int day = std::clamp(int(f.today.daysTo(d)), 0, 29);
            f.dueByDay[day] += q.value(1).toInt();
        }
    } else
        fail(q);
    return f;
}

} // namespace orvalen::review
