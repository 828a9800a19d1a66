// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/sqlitewriter.h"
#include "practice/practiceports.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QVector>

#include <functional>

namespace orvalen {

struct LoggedPractice {
    QDateTime at; // UTC
    PracticeEvent event;
};

// The practice log in the learner database: one row per listen, replay and
// dictation, with its time (UTC, ISO 8601), course, the sentence's id (what
// the entry belongs to) and its row at the time, speed and result. An entry
// is written through the database's writer when it has one.
class PracticeLog final : public PracticeJournal {
public:
    explicit PracticeLog(SqliteWrites db, std::function<QDateTime()> now = {});
    void record(const PracticeEvent &event) override;
    // Every entry of a course in the order recorded; all courses for "".
    QVector<LoggedPractice> entries(const QString &course = {}) const;

private:
    SqliteWrites m_db;
    std::function<QDateTime()> m_now;
};

} // namespace orvalen
