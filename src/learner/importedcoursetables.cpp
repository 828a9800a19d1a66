// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/importedcoursetables.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace orvalen {

namespace {

// Runs the statements in order and stops at the first failure, leaving earlier ones applied unless
// the caller's transaction is rolled back. `error` may be null.
bool execAll(QSqlDatabase &db, const QStringList &statements, QString *error)
{
    QSqlQuery query(db);
    for (const QString &sql : statements) {
        if (!query.exec(sql)) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

QStringList importedCourseTablesV3()
{
    // With IF NOT EXISTS, running these on a file that already has the tables changes nothing. The
    // CHECKs keep the two flags at 0 or 1, and a course's sentences and speech rows go with it
    // when foreign keys are enforced.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS imported_course (\n"
                       "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                       "  name TEXT NOT NULL,\n"
                       "  audio_path TEXT NOT NULL,\n"
                       "  audio_copied INTEGER NOT NULL DEFAULT 0 CHECK (audio_copied IN (0, 1)),\n"
                       "  created TEXT NOT NULL\n"
                       ")"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS imported_sentence (\n"
                       "  course_id INTEGER NOT NULL REFERENCES imported_course(id) ON DELETE CASCADE,\n"
                       "  row INTEGER NOT NULL,\n"
                       "  start_pos INTEGER NOT NULL,\n"
                       "  end_pos INTEGER NOT NULL,\n"
                       "  english TEXT NOT NULL,\n"
                       "  chinese TEXT NOT NULL DEFAULT '',\n"
                       "  marked INTEGER NOT NULL DEFAULT 0 CHECK (marked IN (0, 1)),\n"
                       "  flag TEXT NOT NULL DEFAULT '',\n"
                       "  PRIMARY KEY (course_id, row)\n"
                       ")"),
    };
}

bool addImportedSentenceIdsV4(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    // table_info yields one row per column, and field 1 is the column's name.
    if (!query.exec(QStringLiteral("PRAGMA table_info(imported_sentence)"))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    bool present = false;
    while (query.next())
        present = present || query.value(1).toString() == QLatin1String("sentence_id");
    // A table that already has the column is left alone, which makes this step safe to run twice.
    if (present)
        return true;
    // Order matters: the column is added with default 0 and then set to `row`, so existing
    // sentences keep their row as their id, and each course's next id is one past its largest. For
    // sentences numbered 1 to 12, the next id is 13, and a course with no sentences gets 1 through
    // coalesce.
    return execAll(
        db,
        {
            QStringLiteral("ALTER TABLE imported_sentence ADD COLUMN sentence_id INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("UPDATE imported_sentence SET sentence_id = row"),
            QStringLiteral("ALTER TABLE imported_course ADD COLUMN next_sentence_id INTEGER NOT NULL DEFAULT 1"),
            QStringLiteral(
                "UPDATE imported_course SET next_sentence_id = 1 + coalesce("
                "(SELECT max(sentence_id) FROM imported_sentence s WHERE s.course_id = imported_course.id), 0)"),
        },
        error);
}

bool addImportedSpeechTableV5(QSqlDatabase &db, QString *error)
{
    // One table keyed like imported_sentence, with one speech span per sentence of a course.
    return execAll(db,
                   {QStringLiteral("CREATE TABLE IF NOT EXISTS imported_speech (\n"
                                   "  course_id INTEGER NOT NULL REFERENCES imported_course(id) ON DELETE CASCADE,\n"
                                   "  sentence_id INTEGER NOT NULL,\n"
                                   "  speech_start INTEGER NOT NULL,\n"
                                   "  speech_end INTEGER NOT NULL,\n"
                                   "  PRIMARY KEY (course_id, sentence_id)\n"
                                   ")")},
                   error);
}

std::optional<std::int64_t> importedCourseIdOfKey(const QString &key)
{
    // The prefix is 7 characters long, so mid(7) is the id text: "import:42" gives 42, while
    // "import:0", "import:-3", "import:x" and keys with another prefix give nullopt.
    if (!key.startsWith(QLatin1String("import:")))
        return std::nullopt;
    bool ok = false;
    const qint64 id = key.mid(7).toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

} // namespace orvalen
