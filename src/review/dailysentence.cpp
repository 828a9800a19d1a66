// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "review/dailysentence.h"
#include "review/chinesecalendar.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace orvalen::review {

int ordinaryRow(QDate date)
{
    if (!date.isValid())
        return 0;
    if (date.month() == 2 && date.day() == 29)
        return 366;
    // Mapping the month and day onto 2027, a common year, gives each other date its row whatever
    // its year; 1 March is always row 60, and 29 February has already taken row 366 above.
    return QDate(2027, date.month(), date.day()).dayOfYear(); // as in a common year
}

DailySentences::DailySentences(int rowCount, QList<TaggedRow> tagged) : m_rowCount(rowCount)
{
    for (TaggedRow &t : tagged) {
        QString error;
        // A row outside the course is dropped without an error. A rule that cannot be read goes to
        // m_errors and its row stays ordinary, because it never reaches m_tagged.
        if (t.row < 1 || t.row > rowCount)
            continue;
        if (!isCalendarRule(t.rule, &error)) {
            m_errors << error;
            continue;
        }
        m_tagged << std::move(t);
    }
}

const QHash<int, QDate> &DailySentences::trueDates(int year) const
{
    // Each year's true dates are reckoned once and kept in the mutable m_byYear. A rule whose date
    // falls outside the year gets no entry, so that year its line shows on no date.
    auto it = m_byYear.find(year);
    if (it == m_byYear.end()) {
        QHash<int, QDate> dates;
        for (const TaggedRow &t : m_tagged)
            if (const std::optional<QDate> d = dateOfRule(t.rule, year))
                dates.insert(t.row, *d);
        it = m_byYear.insert(year, dates);
    }
    return *it;
}

QList<int> DailySentences::rowsFor(QDate date) const
{
    QList<int> rows;
    const QHash<int, QDate> &dates = trueDates(date.year());
    for (const TaggedRow &t : m_tagged)
        if (dates.value(t.row) == date)
            rows << t.row;
    std::sort(rows.begin(), rows.end());
    const int own = ordinaryRow(date);
    // When the course is too short for the date's own line, only the festival lines of that date
    // remain.
    if (own < 1 || own > m_rowCount)
        return rows;
    auto isTagged = [this](int row) {
        return std::any_of(m_tagged.begin(), m_tagged.end(), [row](const TaggedRow &t) { return t.row == row; });
    };
    if (!isTagged(own)) {
        if (!rows.contains(own))
            rows << own;
    } else if (rows.isEmpty()) {
        // The day's own line is a festival's that falls on another date.
        int before = own == 366 ? 59 : own - 1;
        while (before >= 1 && isTagged(before))
            --before;
        if (before >= 1)
            rows << before;
    }
    return rows;
}

QList<TaggedRow> readCalendarTags(QSqlDatabase courseDb, const QString &sentenceTable)
{
    QList<TaggedRow> out;
    QSqlQuery q(courseDb);
    if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sentence_calendar'"))
        || !q.next())
        return out;
    QHash<qint64, int> rowOf;
    // The table's name is the program's own ("en365"), never the learner's.
    if (!q.exec(QStringLiteral("SELECT sentence_id FROM \"%1\" ORDER BY rowid").arg(sentenceTable)))
        return out;
    // Rows are numbered from 1 in rowid order, as the course shows them. A null sentence_id still
    // uses up its row number.
    for (int row = 1; q.next(); ++row)
        if (!q.value(0).isNull())
            rowOf.insert(q.value(0).toLongLong(), row);
    if (!q.exec(QStringLiteral("SELECT sentence_id, rule FROM sentence_calendar ORDER BY sentence_id")))
        return out;
    while (q.next())
        if (const int row = rowOf.value(q.value(0).toLongLong()); row > 0)
            out << TaggedRow{row, q.value(1).toString()};
    return out;
}

} // namespace orvalen::review
