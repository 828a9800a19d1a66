#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace orvalen::course {

struct CourseRecord {
    QString chinese;
    QString english;
    int64_t sndbegin = 0; // end of the sentence: the middle of the pause after it
    QString note;         // stored as NULL when empty
};

// Writes into `target` (an empty file) a database holding everything of
// `existing` (when that file exists) with the table of `code` replaced by
// `records`, in their order, none of them in the notebook. `existing` itself
// is only read: a consistent snapshot even while the program has it open.
bool writeCourseDatabase(const QString &existing, const QString &target, QStringView code,
                         const std::vector<CourseRecord> &records, QString *error);

} // namespace orvalen::course
