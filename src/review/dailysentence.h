// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace orvalen::review {

// The sentence-a-day course's row of an ordinary date: rows 1 to 365 are
// 1 January to 31 December of a common year and row 366 is 29 February,
// so a leap year reaches it on its day and the days after keep their lines.
int ordinaryRow(QDate date);

// A line of the course that a calendar rule places: a lunar festival or a
// solar term. Its row is its nominal day.
struct TaggedRow {
    int row = 0;
    QString rule; // "lunar:1-1", "lunar:12-last", "term:冬至", ...
};

// Which lines of the sentence-a-day course belong to a date. A festival or
// solar term line is shown on its true date of the year, before the date's
// own line, which still follows it that day. On its nominal day, when that
// is not its true date, a tagged line gives way: the day shows the nearest
// ordinary line before it again.
class DailySentences {
public:
    DailySentences(int rowCount, QList<TaggedRow> tagged);

    // The rows for the date, the one to open at first; empty only for a
    // course too short to have the date's line.
    QList<int> rowsFor(QDate date) const;
    // The rules that could not be read; their lines stay on their rows.
    QStringList errors() const { return m_errors; }

private:
    const QHash<int, QDate> &trueDates(int year) const;

    int m_rowCount = 0;
    QList<TaggedRow> m_tagged;
    QStringList m_errors;
    mutable QHash<int, QHash<int, QDate>> m_byYear; // year -> row -> date
};

// The tagged lines of a built course: its own table sentence_calendar
// (sentence_id, rule) read against the course's table of sentences in row
// order. Empty when the course has no such table.
QList<TaggedRow> readCalendarTags(QSqlDatabase courseDb, const QString &sentenceTable);

} // namespace orvalen::review
