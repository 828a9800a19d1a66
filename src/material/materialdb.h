// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/appcontext.h"
#include "app/dialogs.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

namespace orvalen {

class SentenceList;

// A forward cursor over one material table in natural (rowid) order. While it
// is open it holds a read lock on the file: whoever reads closes it.
class MaterialCursor {
public:
    virtual ~MaterialCursor() = default;
    // Both return whether the cursor stands on a record afterwards. An error
    // while reading ends the cursor as if the table had ended there.
    virtual bool MoveFirst() = 0;
    virtual bool MoveNext() = 0;
    virtual bool atEnd() const = 0; // past the last record (at once for an empty table)
    // The field's value of the current record; a null QVariant for Null or
    // when the field cannot be read (no such field, no current record).
    virtual QVariant field(const QString &name) const = 0;
    virtual void Close() = 0;
};

// A field value as a position: a whole number within 32 bits, or nothing when
// it is Null, text that is not a whole number, fractional or out of range.
std::optional<std::int32_t> readPosition(const QVariant &value);

// A field value as a notebook mark: a whole number, 0 being false and any
// other true; nothing when it is Null or not a whole number.
std::optional<bool> readFlag(const QVariant &value);

// The sentence database "cEnglish.mdb" in the learner's folder (SQLite). Only
// the two known material codes ever name a table; every value is bound.
class MaterialDb {
public:
    MaterialDb(const AppContext &app, Dialogs &dialogs);
    ~MaterialDb();

    // Opens the database file anew and a cursor on "en" + code, releasing the
    // previous opening and its cursor. Reports nothing; on failure (missing
    // file, which is never created, not a database, no such table, a code
    // other than "365" and "900") cursor() is null afterwards.
    void OpenMaterialTable(const QString &code);
    // Valid until the next opening (OpenMaterialTable, MarkNotebook) or the
    // end of this object.
    MaterialCursor *cursor() const;

    // Puts the sentence of list row `row` into the notebook (flag true) or
    // takes it out. Any failure shows "由于出错没有成功！" and changes nothing.
    // Returns whether the mark was stored.
    bool MarkNotebook(const SentenceList &list, int row, bool flag);

    // How long an opening waits for another program that holds the file
    // locked, 2000 ms unless set; applies from the next opening on.
    void setBusyTimeoutMs(int ms);
    int busyTimeoutMs() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Appends the rows of table "en" + code: every record, or in notebook form
// the records whose isreaded is true, with begin and end marks. The whole load
// is appended in one insert; a missing file or table appends nothing. The
// cursor is closed at the end.
//
// Running numbers: each row shows ItemCounter + 1 as its number, and
// ItemCounter keeps the number of the last row. Being 16-bit, ItemCounter
// stops at 32767; the rows after that still show their true running numbers.
void LoadMaterialList(MaterialDb &db, SentenceList &list, const QString &code, bool notebook);

} // namespace orvalen
