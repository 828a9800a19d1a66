// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers
#include "export/anki/ankicollection.h"

#include "export/anki/ankiids.h"
#include "export/anki/ankinotetype.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUuid>

namespace orvalen::exporting::anki {

namespace {

// Run in order on a fresh file, tables before their indexes; the first statement that fails stops
// the fill.
const char *const kSchema[] = {
    "CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null, scm integer not null, "
    "ver integer not null, dty integer not null, usn integer not null, ls integer not null, conf text not null, "
    "models text not null, decks text not null, dconf text not null, tags text not null)",
    "CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null, mod integer not null, "
    "usn integer not null, tags text not null, flds text not null, sfld integer not null, csum integer not null, "
    "flags integer not null, data text not null)",
    "CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null, ord integer not null, "
    "mod integer not null, usn integer not null, type integer not null, queue integer not null, "
    "due integer not null, ivl integer not null, factor integer not null, reps integer not null, "
    "lapses integer not null, left integer not null, odue integer not null, odid integer not null, "
    "flags integer not null, data text not null)",
    "CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null, "
    "ease integer not null, ivl integer not null, lastIvl integer not null, factor integer not null, "
    "time integer not null, type integer not null)",
    "CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null)",
    "CREATE INDEX ix_notes_usn ON notes (usn)",
    "CREATE INDEX ix_cards_usn ON cards (usn)",
    "CREATE INDEX ix_revlog_usn ON revlog (usn)",
    "CREATE INDEX ix_cards_nid ON cards (nid)",
    "CREATE INDEX ix_cards_sched ON cards (did, queue, due)",
    "CREATE INDEX ix_revlog_cid ON revlog (cid)",
    "CREATE INDEX ix_notes_csum ON notes (csum)",
};

// Every deck made by deckJson points at options group kDefaultConfId, the only one written.
constexpr qint64 kDefaultDeckId = 1;
constexpr qint64 kDefaultConfId = 1;

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Each deck object is stored in decks under its id as text; every deck written here has usn -1 and
// dyn 0.
QJsonObject deckJson(qint64 id, const QString &name, qint64 modifiedSecs, const QString &description)
{
    const QJsonArray none{0, 0};
    return {
        {"id", id},
        {"name", name},
        {"mod", modifiedSecs},
        {"usn", -1},
        {"desc", description},
        {"dyn", 0},
        {"conf", kDefaultConfId},
        {"collapsed", false},
        {"browserCollapsed", false},
        {"extendNew", 0},
        {"extendRev", 0},
        {"newToday", none},
        {"revToday", none},
        {"lrnToday", none},
        {"timeToday", none},
    };
}

// The importer keeps the learner's own options; these only have to be whole.
QJsonObject deckOptionsJson()
{
    return {
        {"id", kDefaultConfId},
        {"name", "Default"},
        {"mod", 0},
        {"usn", 0},
        {"maxTaken", 60},
        {"autoplay", true},
        {"timer", 0},
        {"replayq", true},
        {"dyn", false},
        {"new", QJsonObject{{"delays", QJsonArray{1, 10}},
                            {"ints", QJsonArray{1, 4, 0}},
                            {"initialFactor", 2500},
                            {"order", 1},
                            {"perDay", 20},
                            {"bury", false},
                            {"separate", true}}},
        {"rev", QJsonObject{{"perDay", 200},
                            {"ease4", 1.3},
                            {"ivlFct", 1},
                            {"maxIvl", 36500},
                            {"bury", false},
                            {"minSpace", 1},
                            {"fuzz", 0.05},
                            {"hardFactor", 1.2}}},
        {"lapse",
         QJsonObject{{"delays", QJsonArray{10}}, {"mult", 0}, {"minInt", 1}, {"leechFails", 8}, {"leechAction", 1}}},
    };
}

// nextPosition is the position after the last new card: 3 notes fill positions 1 to 3, so 4 is
// passed. curModel is the note type id as text.
QJsonObject collectionConfJson(qint64 deckId, int nextPosition)
{
    return {
        {"activeDecks", QJsonArray{deckId}},
        {"curDeck", deckId},
        {"curModel", QString::number(noteTypeId())},
        {"nextPos", nextPosition},
        {"newSpread", 0},
        {"collapseTime", 1200},
        {"timeLim", 0},
        {"estTimes", true},
        {"dueCounts", true},
        {"sortType", "noteFld"},
        {"sortBackwards", false},
        {"addToCur", true},
    };
}

bool run(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

bool fillCollection(QSqlDatabase &db, const AnkiDeck &deck, const QDateTime &now, QString *error)
{
    QSqlQuery query(db);
    // Latin-1 is enough for the schema's plain ASCII text.
    for (const char *statement : kSchema) {
        if (!query.exec(QString::fromLatin1(statement))) {
            *error = query.lastError().text();
            return false;
        }
    }

    const qint64 nowSecs = now.toSecsSinceEpoch();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Derived by stableId from the deck's name alone.
    const qint64 deckId = stableId(QStringLiteral("deck:") + deck.name);

    // The single note type, keyed by its id as text and built with this deck's id.
    const QJsonObject models{{QString::number(noteTypeId()), noteTypeJson(deckId, nowSecs)}};
    // The Default deck with id 1 sits beside the exported deck.
    const QJsonObject decks{
        {QString::number(kDefaultDeckId), deckJson(kDefaultDeckId, QStringLiteral("Default"), nowSecs, {})},
        {QString::number(deckId), deckJson(deckId, deck.name, nowSecs, {})},
    };
    const QJsonObject options{{QString::number(kDefaultConfId), deckOptionsJson()}};

    // Fixed: id 1, ver 11, dty, usn and ls 0, tags '{}'; the placeholders are crt, mod, scm, conf,
    // models, decks and dconf in that order.
    query.prepare(QStringLiteral("INSERT INTO col VALUES (1, ?, ?, ?, 11, 0, 0, 0, ?, ?, ?, ?, '{}')"));
    // crt is the start of now's date in now's time zone, in seconds: an export at 15:30 gives the
    // midnight before it. mod and scm are in milliseconds.
    query.addBindValue(QDateTime(now.date(), QTime(0, 0), now.timeZone()).toSecsSinceEpoch());
    query.addBindValue(nowMs);
    query.addBindValue(nowMs);
    query.addBindValue(compactJson(collectionConfJson(deckId, int(deck.notes.size()) + 1)));
    query.addBindValue(compactJson(models));
    query.addBindValue(compactJson(decks));
    query.addBindValue(compactJson(options));
    if (!run(query, error))
        return false;

    QSqlQuery note(db);
    // usn -1, empty tags and data, flags 0; the placeholders are id, guid, mid, mod, flds, sfld
    // and csum.
    note.prepare(QStringLiteral("INSERT INTO notes VALUES (?, ?, ?, ?, -1, '', ?, ?, ?, 0, '')"));
    QSqlQuery card(db);
    // The placeholders are id, nid, did, ord, mod and due; usn is -1 and every other column is
    // fixed at 0 or an empty text.
    card.prepare(QStringLiteral("INSERT INTO cards VALUES (?, ?, ?, ?, ?, -1, 0, 0, ?, 0, 0, 0, 0, 0, 0, 0, 0, '')"));
    // Ids handed out so far, one set for notes and one for cards, passed to uniqueStableId with
    // each new id.
    QSet<qint64> noteIds, cardIds;
    int position = 0;
    for (const AnkiNote &n : deck.notes) {
        // Counted from 1, matching nextPos set to the note count plus one.
        ++position;
        const qint64 noteId = uniqueStableId(QStringLiteral("note:") + n.guidSource, noteIds);
        note.addBindValue(noteId);
        note.addBindValue(noteGuid(n.guidSource));
        note.addBindValue(noteTypeId());
        note.addBindValue(nowSecs);
        note.addBindValue(joinedFields(n));
        // sfld and csum are both taken from the english field.
        note.addBindValue(n.english);
        note.addBindValue(fieldChecksum(n.english));
        if (!run(note, error))
            return false;
        for (const Template t : cardTemplates(n)) {
            // The card's key joins the note's guidSource with the template's number, e.g.
            // card:<source>#0 for template 0.
            card.addBindValue(uniqueStableId(QStringLiteral("card:%1#%2").arg(n.guidSource).arg(int(t)), cardIds));
            card.addBindValue(noteId);
            card.addBindValue(deckId);
            card.addBindValue(int(t));
            card.addBindValue(nowSecs);
            // New cards come in the order of the deck's sentences.
            card.addBindValue(position);
            // The first failed insert stops the fill; writeCollection then rolls back.
            if (!run(card, error))
                return false;
        }
    }
    return true;
}

} // namespace

// Opens the file at path under a connection of its own, fills it in one transaction and removes
// the connection on every path, a failed open included.
bool writeCollection(const AnkiDeck &deck, const QString &path, const QDateTime &now, QString *error)
{
    // A fresh UUID keeps this connection's name apart from any other, a concurrent export's
    // included.
    const QString connection = QStringLiteral("anki-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString why;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            // The file is written without a rollback journal beside it.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode = OFF"));
            if (!db.transaction()) {
                why = db.lastError().text();
            } else {
                // A failed fill or a failed commit both reach the rollback below, with why holding
                // the error.
                ok = fillCollection(db, deck, now, &why);
                if (ok && !db.commit()) {
                    ok = false;
                    why = db.lastError().text();
                }
                if (!ok)
                    db.rollback();
            }
            db.close();
        }
    }
    // After the scope, so db and the queries made on it are gone before the connection is removed.
    QSqlDatabase::removeDatabase(connection);
    // error is optional and left untouched on success.
    if (!ok && error)
        *error = why;
    return ok;
}

} // namespace orvalen::exporting::anki
