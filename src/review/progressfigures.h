// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace orvalen::review {

// A card counts as known once it would still be recalled after three weeks.
inline constexpr double kKnownStabilityDays = 21.0;

// How far the learner is in one course.
struct CourseProgress {
    QString course;   // its key ("900", "import:3")
    int total = 0;    // sentences in the course
    int newCount = 0; // never reviewed (cards not yet reviewed and sentences not yet cards)
    int learning = 0; // reviewed, stability up to 21 days
    int known = 0;    // stability over 21 days
    friend bool operator==(const CourseProgress &, const CourseProgress &) = default;
};

struct AccuracyDay {
    QDate date;
    double accuracy = 0; // mean dictation score that day, 0 to 100
    int dictations = 0;
    friend bool operator==(const AccuracyDay &, const AccuracyDay &) = default;
};

// What the progress window shows. Days are the learner's own (the clock's
// time zone).
struct ProgressFigures {
    QDate today;
    QMap<QDate, int> minutesByDay; // the last twelve months, days with practice only
    int currentRun = 0;            // days in a row up to today (or yesterday, when today has none yet)
    int longestRun = 0;
    QList<CourseProgress> courses;
    QList<AccuracyDay> accuracy; // the last twelve months, days with dictations only
    QList<int> dueByDay;         // today (with what is overdue) and the 29 days after it
};

// The statements that make learner.db ready for the figures (its schema
// version 7): the logs indexed by time and the cache of closed days.
const char *progressSchemaSql();

// The runs of days with practice: the one that reaches today or yesterday,
// and the longest ever. `days` in any order.
struct DayRuns {
    int current = 0;
    int longest = 0;
};
DayRuns runsOfDays(QList<QDate> days, QDate today);

// The progress figures from learner.db: the practice and review logs (a
// minute of the clock in which the learner listened, dictated or rated
// anything counts as a minute practised), the review cards, and the size
// of each course the learner has (by its key). The minutes of days before
// today are kept in learner.db once counted, so a year of log is read
// once, not at every opening; a row logged later into a closed day (a
// clock set back) is not counted. Widget-free; `now` is the clock, so days
// and months are tested in milliseconds.
class ProgressCalculator {
public:
    ProgressCalculator(QSqlDatabase db, std::function<QDateTime()> now);
    // Writes the closed days it counted into the cache.
    ProgressFigures figures(const QMap<QString, int> &courseSizes);
    QString errorString() const { return m_error; }

private:
    QMap<QDate, int> minutesPerDay(const QDateTime &now);

    QSqlDatabase m_db;
    std::function<QDateTime()> m_now;
    mutable QString m_error;
};

} // namespace orvalen::review
