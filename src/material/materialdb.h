#pragma once

#include "app/appcontext.h"
#include "app/dialogs.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>

namespace orvalen {

class SentenceList;

// A forward cursor over one material table in natural (storage) order.
class MaterialCursor {
public:
    virtual ~MaterialCursor() = default;
    virtual bool MoveFirst() = 0;
    virtual bool MoveNext() = 0;
    virtual bool EOF_() const = 0; // past the last record (at once for an empty table)
    // The field's value of the current record; a null QVariant for Null or
    // when the field cannot be read.
    virtual QVariant field(const QString &name) const = 0;
    virtual void Close() = 0;
};

// The sentence database "cEnglish.mdb" in the program folder (SQLite). Only
// the two known material codes ever name a table; every value is bound.
class MaterialDb {
public:
    MaterialDb(const AppContext &app, Dialogs &dialogs);
    ~MaterialDb();

    // Opens the database file anew and a cursor on "en" + code. Reports
    // nothing; on failure cursor() is null afterwards.
    void OpenMaterialTable(const QString &code);
    MaterialCursor *cursor() const;

    // Puts the sentence of list row `row` into the notebook (flag true) or
    // takes it out. Any failure shows "由于出错没有成功！" and changes nothing.
    // Returns whether the mark was stored.
    bool MarkNotebook(const SentenceList &list, int row, bool flag);

    // How long a mark waits for another program that holds the file.
    void setBusyTimeoutMs(int ms);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Appends the rows of table "en" + code: every record, or in notebook form
// the records whose isreaded is true, with begin and end marks.
void LoadMaterialList(MaterialDb &db, SentenceList &list, const QString &code, bool notebook);

} // namespace orvalen
