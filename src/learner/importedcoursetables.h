// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace orvalen {

// The learner's imported courses in learner.db as the migrations made them,
// version by version. The import library writes these tables; the migrations
// keep their own copy of each step, because a step must make what its
// version made whatever the import library says today, and so the learner
// database does not depend on the import library. A test holds the two
// alike.

// Version 3: the courses and their sentences (CREATE TABLE IF NOT EXISTS).
QStringList importedCourseTablesV3();
// Version 4: each sentence's own id and each course's next one; does nothing
// to tables that have them.
bool addImportedSentenceIdsV4(QSqlDatabase &db, QString *error);
// Version 5: where each imported sentence speaks.
bool addImportedSpeechTableV5(QSqlDatabase &db, QString *error);

// The course id of an imported course's key "import:<id>", as records keep it.
std::optional<std::int64_t> importedCourseIdOfKey(const QString &key);

} // namespace orvalen
