// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/practicelog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace orvalen {

// Without a clock, the current UTC time is used; a caller can pass its own clock to get fixed
// times.
PracticeLog::PracticeLog(SqliteWrites db, std::function<QDateTime()> now)
    : m_db(std::move(db)), m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
{}

void PracticeLog::record(const PracticeEvent &event)
{
    // The time is taken before the write is queued. It is formatted in UTC with milliseconds, the
    // same format entries() parses back.
    const QString at = m_now().toUTC().toString(Qt::ISODateWithMs); // when it happened, not when written
    QString error;
    // The event and time are captured by copy because the write may run later on the writer's
    // thread.
    const bool written = m_db.write(
        QStringLiteral("练习记录"),
        [at, event](QSqlDatabase &db, QString *error) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO practice_log (at, course, row, kind, speed, result, sentence) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"));
            q.addBindValue(at);
            q.addBindValue(event.course);
            q.addBindValue(event.row);
            q.addBindValue(event.kind);
            q.addBindValue(event.speed);
            // A missing result becomes a typed NULL double, and sentence 0 becomes a typed NULL
            // rather than 0.
            q.addBindValue(event.result ? QVariant(*event.result) : QVariant(QMetaType(QMetaType::Double)));
            q.addBindValue(event.sentence != 0 ? QVariant(event.sentence) : QVariant(QMetaType(QMetaType::LongLong)));
            if (q.exec())
                return true;
            *error = q.lastError().text();
            return false;
        },
        &error);
    if (!written) // a log entry that cannot be written costs the learner nothing now
        qWarning("practice log: %s", qPrintable(error));
}

// Waits for queued writes, so an entry just recorded is included.
QVector<LoggedPractice> PracticeLog::entries(const QString &course) const
{
    QVector<LoggedPractice> out;
    m_db.waitForWrites();
    QSqlQuery q(m_db.database());
    // Ordering by id gives insertion order. The timestamps are not used for ordering.
    if (course.isEmpty()) {
        q.prepare(
            QStringLiteral("SELECT at, course, row, kind, speed, result, sentence FROM practice_log ORDER BY id"));
    } else {
        q.prepare(QStringLiteral("SELECT at, course, row, kind, speed, result, sentence FROM practice_log "
                                 "WHERE course = ? ORDER BY id"));
        q.addBindValue(course);
    }
    if (!q.exec())
        return out;
    while (q.next()) {
        LoggedPractice e;
        // This parses the same text that record wrote, so `at` keeps its milliseconds.
        e.at = QDateTime::fromString(q.value(0).toString(), Qt::ISODateWithMs);
        e.event = {q.value(1).toString(),
                   q.value(2).toInt(),
                   q.value(3).toString(),
                   q.value(4).toDouble(),
                   q.value(5).isNull() ? std::nullopt : std::optional<double>(q.value(5).toDouble()),
                   q.value(6).toLongLong()};
        out << e;
    }
    return out;
}

} // namespace orvalen
