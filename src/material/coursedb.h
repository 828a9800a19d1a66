#pragma once

#include <QString>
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
};

// Courses by material code ("365", "900"), each its records in natural order.
using Courses = std::map<QString, std::vector<CourseRecord>>;

// Writes into `target` (an empty file) a database holding everything of
// `existing` (when that file exists) with the table of each course in
// `courses` replaced by its records, in their order. The learner's notebook
// outlives the new version: a sentence still in the course, found by its
// Chinese text as the notebook finds it, keeps its mark; every other record
// is out of the notebook. `existing` itself is only read: a consistent
// snapshot even while the program has it open.
bool writeCourseDatabase(const QString &existing, const QString &target, const Courses &courses,
                         QString *error);

// The same for one course.
bool writeCourseDatabase(const QString &existing, const QString &target, QStringView code,
                         const std::vector<CourseRecord> &records, QString *error);

// Every course table of the database `file` with its records; none for a
// table it does not have. Fails when the file is not a readable database.
std::optional<Courses> readCourses(const QString &file, QString *error);

} // namespace orvalen
