// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "material/rowkeys.h"

#include "material/coursedb.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <memory>
#include <utility>

namespace orvalen {

namespace {

// Builds the lookup that takes a record's material and row, counted in the edition the record was
// made against, to the key of the same sentence in the current database. The returned closure and
// every later call share one Editions object: the first call reads both editions into it, and each
// call after that only searches it. lookUp picks the earlier record for the row, then keyOf finds
// that record in the current course and takes its id.
Q_LOGGING_CATEGORY(lcRowKeys, "orvalen.rowkeys", QtInfoMsg)

struct Editions {
    bool read = false;
    Courses earlier; // the rows the records name
    Courses current; // where the sentences are now
};

SentenceKey keyOf(const Editions &e, const QString &course, const CourseRecord &earlier)
{
    const auto it = e.current.find(course);
    if (it == e.current.end())
        return {course, 0};
    const int k = matchingRecord(it->second, {earlier.chinese, earlier.english, earlier.id});
    if (k < 0)
        return {course, 0};
    const qint64 id = it->second[std::size_t(k)].id;
    // A matched sentence without an id is keyed by its position: a match at index 4 gives row 5,
    // so key -5.
    return SentenceKey{course, id > 0 ? id : keyOfRowWithoutId(k + 1)};
}

SentenceKey lookUp(const Editions &e, const QString &material, int row)
{
    const SentenceKey gone{material, 0};
    if (row < 1)
        return gone;
    if (material == QLatin1String("notebook")) {
        int n = 0;
        // Notebook rows count the marked records across "365" first, then "900": with two marked
        // in "365", row 3 is the first marked record of "900".
        for (const QString &course : {QStringLiteral("365"), QStringLiteral("900")}) {
            const auto it = e.earlier.find(course);
            if (it == e.earlier.end())
                continue;
            for (const CourseRecord &r : it->second)
                if (r.marked && ++n == row)
                    return keyOf(e, course, r);
        }
        return gone;
    }
    const auto it = e.earlier.find(material);
    // A row past the course's end, or an unknown course, yields id 0, not nullopt.
    if (it == e.earlier.end() || row > int(it->second.size()))
        return gone;
    return keyOf(e, material, it->second[std::size_t(row - 1)]);
}

} // namespace

RowKeyLookup rowKeysOf(const QString &database)
{
    auto editions = std::make_shared<Editions>();
    return [database, editions](const QString &material, int row) -> std::optional<SentenceKey> {
        if (!editions->read) {
            QString error;
            const QString kept = editionBeforeIdsPath(database);
            std::optional<Courses> current = readCourses(database, &error);
            // With no kept edition, both editions are the same course set.
            std::optional<Courses> earlier = QFileInfo::exists(kept) ? readCourses(kept, &error) : current;
            if (!current || !earlier) {
                qCWarning(lcRowKeys) << "cannot place the records of before the sentence ids:" << error;
                // read stays false here, so the next call tries both files again.
                return std::nullopt; // asked again, read again
            }
            *editions = Editions{true, std::move(*earlier), std::move(*current)};
        }
        return lookUp(*editions, material, row);
    };
}

} // namespace orvalen
