// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

// The layout of the sentence database "cEnglish.mdb", shared by the program
// (which reads the tables and writes isreaded) and the course tool (which
// creates them). Header-only so the course tool needs nothing else from here.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvalen {

inline constexpr QStringView kMaterialDatabaseFile = u"cEnglish.mdb";

// The table of a material code: "en365" or "en900". Any other code has no
// table, so nothing the caller passes ever reaches SQL as a name.
inline std::optional<QString> materialTableName(QStringView code)
{
    if (code == u"365")
        return QStringLiteral("en365");
    if (code == u"900")
        return QStringLiteral("en900");
    return std::nullopt;
}

// The index that serves as the index named "chinese" of a table. SQLite names
// indexes per database, hence the table's name in front.
inline QString chineseIndexName(const QString &table)
{
    return table + QStringLiteral("_chinese");
}

// Creates the table of `code` and its index on chinese, in the caller's
// transaction if one is open. Natural order is rowid order, so records must be
// inserted in the order of the sentences in the audio file. Fails when the
// code is unknown or the table exists already (drop it first to replace it).
inline bool createMaterialTable(QSqlDatabase &db, QStringView code, QString *error = nullptr)
{
    const std::optional<QString> table = materialTableName(code);
    if (!table) {
        if (error)
            *error = QStringLiteral("unknown material code \"%1\"").arg(code);
        return false;
    }
    QSqlQuery q(db);
    const QString statements[] = {
        // note: the course's usage note for the learner (register, region, the
        // literal sense of an idiom), NULL where there is none. The program's
        // reads take their fields by name and pass over it.
        // sentence_id: the sentence's id from the course source, which the
        // learner's own records name it by; NULL in an earlier edition.
        QStringLiteral("CREATE TABLE %1 (chinese TEXT, english TEXT NULL, sndbegin INTEGER, "
                       "isreaded INTEGER, note TEXT NULL, sentence_id INTEGER NULL)")
            .arg(*table),
        QStringLiteral("CREATE INDEX %1 ON %2 (chinese)").arg(chineseIndexName(*table), *table),
    };
    for (const QString &sql : statements) {
        if (!q.exec(sql)) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// The program's own table of where each sentence speaks inside its marks,
// found once from the audio when a course is built. A row is named by its
// course and its own mark (sndbegin): the span belongs to the stretch of
// audio that ends there, so a row whose mark has moved names nothing and the
// sentence plays from mark to mark. speech_start and speech_end are position
// units (the speech's first unit, the unit after its last); both NULL with
// `problem` saying why where no speech could be told from the silence.
inline constexpr QStringView kSpeechSpanTable = u"speech_span";

inline bool createSpeechSpanTable(QSqlDatabase &db, QString *error = nullptr)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS speech_span (course TEXT NOT NULL, "
                               "sndbegin INTEGER NOT NULL, speech_start INTEGER NULL, speech_end INTEGER NULL, "
                               "problem TEXT NULL, PRIMARY KEY (course, sndbegin))"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

// Drops the table of `code` with its index, if it exists.
inline bool dropMaterialTable(QSqlDatabase &db, QStringView code, QString *error = nullptr)
{
    const std::optional<QString> table = materialTableName(code);
    if (!table) {
        if (error)
            *error = QStringLiteral("unknown material code \"%1\"").arg(code);
        return false;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(*table))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace orvalen
