// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/sentencekeymigration.h"

#include "learner/importedcoursetables.h"
#include "learner/sqlcolumns.h"
#include "learner/takestore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace orvalen {

namespace {

bool exec(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

bool exec(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery query(db);
    query.prepare(sql);
    return exec(query, error);
}

bool isImported(const QString &course)
{
    return course.startsWith(QLatin1String("import:"));
}

// The key of a record of (material, row) from before the keys; nullopt when
// its sentence is gone.
class RowPlacer {
public:
    RowPlacer(QSqlDatabase &db, const RowKeyLookup &rowKeys) : m_db(db), m_rowKeys(rowKeys) {}

    // nullopt: cannot be told now; a key with id 0: the sentence is gone.
    std::optional<SentenceKey> place(const QString &material, int row)
    {
        if (isImported(material)) {
            const std::optional<std::int64_t> course = importedCourseIdOfKey(material);
            if (!course)
                return SentenceKey{material, 0};
            QSqlQuery query(m_db);
            query.prepare(QStringLiteral("SELECT sentence_id FROM imported_sentence WHERE course_id = ? AND row = ?"));
            query.addBindValue(qint64(*course));
            query.addBindValue(row);
            if (!query.exec())
                return std::nullopt;
            return SentenceKey{material, query.next() ? query.value(0).toLongLong() : 0};
        }
        if (!m_rowKeys)
            return std::nullopt;
        return m_rowKeys(material, row);
    }

private:
    QSqlDatabase &m_db;
    const RowKeyLookup &m_rowKeys;
};

// Gives the records of `table` (course, row, sentence) their sentence, one
// (course, row) at a time: a log of a year has a million rows but a few
// thousand sentences.
bool placeRecords(QSqlDatabase &db, const QString &table, RowPlacer &placer, QString *error)
{
    std::vector<std::pair<QString, int>> rows;
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT DISTINCT course, row FROM %1 WHERE sentence IS NULL").arg(table));
        if (!exec(query, error))
            return false;
        while (query.next())
            rows.emplace_back(query.value(0).toString(), query.value(1).toInt());
    }
    QSqlQuery update(db);
    update.prepare(
        QStringLiteral("UPDATE %1 SET sentence = ? WHERE course = ? AND row = ? AND sentence IS NULL").arg(table));
    for (const auto &[course, row] : rows) {
        const std::optional<SentenceKey> key = placer.place(course, row);
        if (!key) {
            *error = QStringLiteral("句库读不出来，无法把录音和练习记录对到句子上；下次启动时再试");
            return false;
        }
        if (!key->isValid() || key->course != course)
            continue; // kept with its row, placed nowhere
        update.addBindValue(key->id);
        update.addBindValue(course);
        update.addBindValue(row);
        if (!exec(update, error))
            return false;
    }
    return true;
}

// The last place of each material: a setting, so one that cannot be placed
// is left to its row.
bool placeLastSentences(QSqlDatabase &db, RowPlacer &placer, QString *error)
{
    std::vector<std::pair<QString, int>> places;
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT material, last_row FROM material_settings WHERE last_sentence IS NULL"));
        if (!exec(query, error))
            return false;
        while (query.next())
            places.emplace_back(query.value(0).toString(), query.value(1).toInt());
    }
    QSqlQuery update(db);
    update.prepare(
        QStringLiteral("UPDATE material_settings SET last_course = ?, last_sentence = ? WHERE material = ?"));
    for (const auto &[material, row] : places) {
        const std::optional<SentenceKey> key = placer.place(material, row);
        if (!key || !key->isValid())
            continue;
        update.addBindValue(key->course);
        update.addBindValue(key->id);
        update.addBindValue(material);
        if (!exec(update, error))
            return false;
    }
    return true;
}

} // namespace

bool moveRecordsToSentenceKeys(QSqlDatabase &db, const LearnerMigrationContext &context, QString *error)
{
    // Each step leaves alone what is there, so a file that lacks a table of
    // an earlier version (made by hand, or by a tool) is brought up too.
    if (!createTakesSchema(db, error))
        return false;
    for (const QString &sql : importedCourseTablesV3())
        if (!exec(db, sql, error))
            return false;
    if (!addImportedSentenceIdsV4(db, error))
        return false;
    if (!addColumnIfMissing(db, QStringLiteral("practice_log"), QStringLiteral("sentence"),
                            QStringLiteral("INTEGER NULL"), error)
        || !exec(db,
                 QStringLiteral(
                     "CREATE INDEX IF NOT EXISTS practice_log_course_sentence ON practice_log (course, sentence)"),
                 error)
        || !addColumnIfMissing(db, QStringLiteral("material_settings"), QStringLiteral("last_course"),
                               QStringLiteral("TEXT NULL"), error)
        || !addColumnIfMissing(db, QStringLiteral("material_settings"), QStringLiteral("last_sentence"),
                               QStringLiteral("INTEGER NULL"), error))
        return false;

    RowPlacer placer(db, context.rowKeys);
    return placeRecords(db, QStringLiteral("takes"), placer, error)
           && placeRecords(db, QStringLiteral("practice_log"), placer, error) && placeLastSentences(db, placer, error);
}

} // namespace orvalen
