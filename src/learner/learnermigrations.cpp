// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/learnermigrations.h"
#include "learner/importedcoursetables.h"
#include "learner/sentencekeymigration.h"
#include "learner/takestore.h"
#include "review/progressfigures.h"
#include "review/reviewcards.h"

#include <QSqlError>
#include <QSqlQuery>

namespace orvalen {

namespace {

// Version 1: what the practice window keeps. Course keys are text ("900",
// "365", "import:<id>"), rows count from 1 in the course's own order.
const char *const kPracticeSchema = R"sql(
CREATE TABLE recipes (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  hiding INTEGER NULL
);
CREATE TABLE recipe_steps (
  recipe_id INTEGER NOT NULL REFERENCES recipes(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  kind TEXT NOT NULL,
  count INTEGER NOT NULL DEFAULT 1,
  speed REAL NOT NULL DEFAULT 1.0,
  seconds REAL NOT NULL DEFAULT 0,
  factor REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (recipe_id, position)
);
CREATE TABLE key_bindings (
  action TEXT PRIMARY KEY,
  keys TEXT NOT NULL
);
CREATE TABLE material_settings (
  material TEXT PRIMARY KEY,
  hiding INTEGER NOT NULL DEFAULT 0,
  speed REAL NOT NULL DEFAULT 1.0,
  last_row INTEGER NOT NULL DEFAULT 1,
  recipe TEXT NULL
);
CREATE TABLE practice_log (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  course TEXT NOT NULL,
  row INTEGER NOT NULL,
  kind TEXT NOT NULL,
  speed REAL NOT NULL,
  result REAL NULL
);
CREATE INDEX practice_log_course_row ON practice_log (course, row);
CREATE TABLE preferences (
  key TEXT PRIMARY KEY,
  value BLOB
);
)sql";

bool execEach(QSqlDatabase &db, const QStringList &statements, QString *error)
{
    for (const QString &sql : statements) {
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

bool hasColumn(QSqlDatabase &db, const QString &table, const QString &column)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return false;
    while (q.next())
        if (q.value(1).toString() == column)
            return true;
    return false;
}

// Version 5: review cards and their log. The sentences the learner already
// dictated and the imported ones already marked become cards, made when
// they were first dictated or now; the practice log is read, not changed.
bool addReviewCards(QSqlDatabase &db, const LearnerMigrationContext &, QString *error)
{
    QStringList statements = splitSqlStatements(QString::fromLatin1(review::reviewSchemaSql()));
    statements << QStringLiteral(
        "INSERT OR IGNORE INTO review_cards (course, sentence, added, due) "
        "SELECT course, sentence, min(at), min(at) FROM practice_log "
        "WHERE kind = 'dictation' AND sentence IS NOT NULL AND sentence <> 0 GROUP BY course, sentence");
    if (hasColumn(db, QStringLiteral("imported_sentence"), QStringLiteral("sentence_id")))
        statements << QStringLiteral(
            "INSERT OR IGNORE INTO review_cards (course, sentence, added, due) "
            "SELECT 'import:' || course_id, sentence_id, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), "
            "strftime('%Y-%m-%dT%H:%M:%fZ', 'now') "
            "FROM imported_sentence WHERE marked = 1 AND sentence_id <> 0 ORDER BY course_id, row");
    return execEach(db, statements, error);
}

} // namespace

const std::vector<LearnerMigration> &learnerMigrations()
{
    static const std::vector<LearnerMigration> migrations = {
        {1, QString::fromUtf8(kPracticeSchema), {}},
        // The takes as version 2 made them; version 4 gives them their keys.
        {2, QString::fromLatin1(takesSchemaSql()) + u';' + QString::fromLatin1(takesIndexSql()), {}},
        {3,
         {},
         [](QSqlDatabase &db, const LearnerMigrationContext &, QString *error) {
             // The learner's imported courses and their sentences.
             return execEach(db, importedCourseTablesV3(), error);
         }},
        {4, {}, moveRecordsToSentenceKeys},
        // Where each imported sentence speaks.
        {5,
         {},
         [](QSqlDatabase &db, const LearnerMigrationContext &, QString *error) {
             return addImportedSpeechTableV5(db, error);
         }},
        {6, {}, addReviewCards},
        // The progress window's figures: the logs by time and a cache of days.
        {7, QString::fromLatin1(review::progressSchemaSql()), {}},
    };
    return migrations;
}

int latestLearnerVersion()
{
    return learnerMigrations().empty() ? 0 : learnerMigrations().back().version;
}

QStringList splitSqlStatements(const QString &sql)
{
    QStringList out;
    QString current;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

} // namespace orvalen
