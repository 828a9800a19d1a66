// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace orvalen {

// Adds `column` (its SQL declaration `declaration`) to `table` unless the
// table has it already, so a migration step can be run again over a file
// that got part of the way. Names come from the program, never from input.
inline bool addColumnIfMissing(QSqlDatabase &db, const QString &table, const QString &column,
                               const QString &declaration, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    while (query.next())
        if (query.value(1).toString() == column)
            return true;
    if (!query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, declaration))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace orvalen
