// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace orvalen {

// What stood in the way of an SQLite file, told as what it is. Only Damaged
// is SQLite's own verdict that the file is broken; every other kind leaves a
// good file that could not be used just now.
enum class SqliteTrouble {
    None,
    Damaged,    // not a database, or found corrupt
    Locked,     // another program holds it
    ReadOnly,   // the file or its folder cannot be written
    Unreadable, // it cannot be read (permissions, an input/output error)
    DiskFull,
    FileSizeLimit, // the process may not make files that large
    Other,
};

// From SQLite's result code (primary or extended) and the system's error
// number of the failing call (0 when unknown).
SqliteTrouble classifySqliteError(int resultCode, int systemErrno);

// The trouble of `error`, which came from the connection `db` (whose last
// system error tells a full disk from a file-size limit).
SqliteTrouble sqliteTroubleOf(const QSqlDatabase &db, const QSqlError &error);

// The trouble of the connection's most recent failed call, asked of SQLite
// itself: for failures that reach the caller only as text. Ask before
// anything else runs on the connection (a rollback clears it).
SqliteTrouble sqliteTroubleNow(const QSqlDatabase &db);

// For the learner: what happened, as part of a sentence ("磁盘已满").
QString sqliteTroubleText(SqliteTrouble trouble);
// The same for the command-line tools ("the disk is full").
QString sqliteTroubleEnglish(SqliteTrouble trouble);

} // namespace orvalen
