// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringView>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace orvalen {

struct CourseRecord {
    QString chinese;
    QString english;
    int64_t sndbegin = 0; // end of the sentence: the middle of the pause after it
    QString note;         // stored as NULL when empty
    qint64 id = 0;        // the sentence's stable id; 0 in a database of an earlier edition
    bool marked = false;  // in the notebook, as read; writing takes the marks from the database
    // Where the sentence speaks inside its marks (position units, end
    // exclusive); speechEnd 0 when not known. speechProblem says why no
    // speech was found, where it was looked for and not found.
    int64_t speechStart = 0;
    int64_t speechEnd = 0;
    QString speechProblem{};

    bool speechFound() const { return speechEnd > speechStart; }
    bool speechLookedFor() const { return speechFound() || !speechProblem.isEmpty(); }
    QString calendarRule{}; // the sentence-a-day course's date rule ("lunar:9-9"), empty for most
};

// The sentence-a-day course's date rules, a table of the program's own beside
// the course tables: the day a line is really about when that day moves with
// the Chinese calendar, by sentence id.
inline constexpr QStringView kCalendarTable = u"sentence_calendar";

// A notebook mark as the database holds it: the marked record's texts and id.
struct MarkedSentence {
    QString chinese;
    QString english;
    qint64 id = 0;
};

// Where each mark goes in `records`: the record with the mark's id where both
// have one; else the one with the same Chinese and English text; else the
// first with the same Chinese text. Only one record takes a mark, so a new
// record that repeats a marked one's Chinese text does not come in marked.
// Returns, per record, whether it is marked.
std::vector<bool> carryMarks(const std::vector<MarkedSentence> &marks, const std::vector<CourseRecord> &records);

// The record of `records` that stands for a sentence of an earlier database,
// by the rule of carryMarks; -1 when none does.
int matchingRecord(const std::vector<CourseRecord> &records, const MarkedSentence &sentence);

// Courses by material code ("365", "900"), each its records in natural order.
using Courses = std::map<QString, std::vector<CourseRecord>>;

// Writes into `target` (an empty file) a database holding everything of
// `existing` (when that file exists) with the table of each course in
// `courses` replaced by its records, in their order. The learner's notebook
// outlives the new version: a sentence still in the course, found as
// carryMarks finds it, keeps its mark; every other record is out of the
// notebook. `existing` itself is only read: a consistent
// snapshot even while the program has it open.
bool writeCourseDatabase(const QString &existing, const QString &target, const Courses &courses, QString *error);

// The same for one course.
bool writeCourseDatabase(const QString &existing, const QString &target, QStringView code,
                         const std::vector<CourseRecord> &records, QString *error);

// Every course table of the database `file` with its records; none for a
// table it does not have. Fails when the file is not a readable database.
std::optional<Courses> readCourses(const QString &file, QString *error);

// Where the edition of a sentence database from before the sentence ids is
// kept once a newer one has taken its place: the learner's records of that
// time name sentences by row, and only that edition tells which.
QString editionBeforeIdsPath(const QString &database);

// Keeps a copy of `database` at editionBeforeIdsPath() when a course table
// of it has no ids and no copy is kept yet; call it before replacing the
// file. A copy is complete or absent. False, with `error`, when it cannot be
// made: the caller then leaves the database as it is.
bool keepEditionBeforeIds(const QString &database, QString *error);

} // namespace orvalen
