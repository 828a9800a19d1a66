// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "builtcourse.h"

#include "testpaths.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace orvalen::test {

// The bundled course database is opened read-only through the Qt SQLite driver. The sndbegin
// column of table en<code> is read in rowid order.
QList<int> builtCourseMarks(const QString &code)
{
    const QString connection = QStringLiteral("orvalen-test-marks");
    QList<int> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(programDir() + QStringLiteral("cEnglish.mdb"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // A failed open, or a query on a table that does not exist, leaves the list empty.
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT sndbegin FROM en%1 ORDER BY rowid").arg(code));
            while (q.next())
                out << q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return out;
}

} // namespace orvalen::test
