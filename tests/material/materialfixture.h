// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/appcontext.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace orvalen {
class SentenceList;
}

namespace orvalen::test {

// One record as stored; a null QVariant stores Null, a text in an integer
// field stores that text (SQLite keeps what it cannot convert).
struct Rec {
    QVariant chinese;
    QVariant english;
    QVariant sndbegin;
    QVariant isreaded;
};
using Records = QList<Rec>;

// A private connection to a database file, removed cleanly at scope end.
// Queries made on db() must end before it does.
class Connection {
public:
    explicit Connection(const QString &path, int busyTimeoutMs = 0);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QSqlDatabase &db() { return m_db; }
    bool exec(const QString &sql);

private:
    QString m_name;
    QSqlDatabase m_db;
};

// A program folder in a temporary directory. Its name holds a space, Chinese
// characters, '#' and '%', as a learner's folder may.
class MaterialFolder {
public:
    MaterialFolder();
    ~MaterialFolder();

    AppContext app;
    QString dbPath() const;

    // Creates the file if needed and the material table of "365" or "900"
    // with its index, through the layout the course tool uses.
    void addTable(const QString &code, const Records &records);
    // A table of the same fields under any name, with or without the index.
    void addTableNamed(const QString &table, const Records &records, bool withIndex);

    // Every field of every record of a table in rowid order, one text per
    // record ("chinese|english|sndbegin|isreaded", Null as "<null>").
    QStringList dump(const QString &table) const;
    QVariantList column(const QString &table, const QString &field) const;

    QByteArray bytes() const;
    void writeBytes(const QByteArray &data);

    // Makes the file impossible to write, even for root (immutable flag where
    // permissions do not bind). False when this system cannot do it.
    bool makeReadOnly();

private:
    void insert(const QString &table, const Records &records);

    QTemporaryDir m_tmp;
    bool m_immutable = false;
};

// "number|chinese|english|code|mark|endMark" per row, empty for no value.
QStringList renderRows(const SentenceList &list);

} // namespace orvalen::test

Q_DECLARE_METATYPE(orvalen::test::Records)
