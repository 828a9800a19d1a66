// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "material/sentencekey.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvalen {

// The table of the learner's takes, for the learner database's migrations.
// Two statements, run one after the other (SQLite runs one per call).
const char *takesSchemaSql();
const char *takesIndexSql();
// Makes the table as it is now where it is missing, and gives a table of
// an earlier version its sentence key column; for the migrations, for tests
// and for a database made without the migrations. Changes nothing that is
// there already.
bool createTakesSchema(QSqlDatabase db, QString *error);

// One take of one sentence.
struct TakeInfo {
    std::int64_t id = 0;
    QString course;      // "900", "365", "import:<id>"
    int row = 0;         // the sentence's row when the take was made, for display
    qint64 sentence = 0; // the sentence's stable id: what the take belongs to
    QString path;        // absolute
    QDateTime created;
    std::int64_t lengthMs = 0;
    bool starred = false;
    bool missing = false; // the file is gone: listed, never played
};

// The takes listed in the learner's database, their files in one folder.
// Works on the connection it is given, on the thread that owns it; the files
// themselves are written on a worker (writeTakeFile) before add() lists them.
class TakeStore {
public:
    TakeStore(QSqlDatabase db, QString folder);

    QString folder() const { return m_folder; }

    // Where a new take of the sentence goes: the course, the sentence's id
    // and the time in the name, unique in the folder. Creates nothing. The
    // table keeps each take's path, so files named by an earlier version
    // (course and row) are found where they are.
    QString newTakePath(const SentenceKey &sentence, const QDateTime &when) const;

    // `row`: where the sentence stands now, kept for display only.
    std::optional<TakeInfo> add(const SentenceKey &sentence, int row, const QString &path, std::int64_t lengthMs,
                                const QDateTime &created, QString *error);
    // Newest first.
    QList<TakeInfo> takes(const SentenceKey &sentence) const;
    std::optional<TakeInfo> lastTake(const SentenceKey &sentence) const;
    bool setStarred(std::int64_t id, bool starred, QString *error);
    // Removes the file, then the row; a file already gone is no obstacle.
    bool remove(std::int64_t id, QString *error);

private:
    QSqlDatabase m_db;
    QString m_folder;
};

} // namespace orvalen
