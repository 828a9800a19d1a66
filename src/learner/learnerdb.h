// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/sqlitetrouble.h"
#include "app/sqlitewriter.h"
#include "material/sentencekey.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace orvalen {

// How an opening of the learner database went, with a text for the learner
// when there is something to tell.
struct LearnerDbStatus {
    enum class State {
        Opened,    // an existing file, brought up to date
        Created,   // there was none: a new one
        Recreated, // the old one was damaged: set aside under `setAside`, a new one made
        ReadOnly,  // a good file that cannot be written now: read, never written
        Damaged,   // damaged, and the caller asked for it to be left as it is
        Locked,    // another program holds it: left as it is, try again later
        TooNew,    // written by a newer program: left as it is, not opened
        Failed,    // cannot be opened or migrated: left as it is, not opened
    };
    State state = State::Failed;
    SqliteTrouble trouble = SqliteTrouble::None; // what stood in the way, if anything
    QString setAside;                            // the damaged file's new path (Recreated)
    int takesRelisted = 0;                       // takes found on disk and listed again (Recreated)
    QString message;                             // for the learner; empty for Opened and Created

    bool usable() const
    {
        return state == State::Opened || state == State::Created || state == State::Recreated
               || state == State::ReadOnly;
    }
};

// The learner's own database "learner.db": recipes, key bindings, settings
// per material, the practice log, and what later features add. It lives in a
// folder given by the caller (the per-user data folder in the program, a
// temporary one in tests) and owns one named SQLite connection on the thread
// that opened it, for opening and reading, and a writer() with a connection
// on a thread of its own for the writes made while the program runs. The
// schema version is the file's user_version; the migrations of learnermigrations.cpp bring it up to date at open, each in
// one transaction.
//
// Only SQLite's own verdict that the file is broken sets it aside; a file
// that is locked, cannot be written or meets a full disk is left exactly as
// it is and the trouble told. The folder is the learner's alone (0700), the
// file too (0600).
class LearnerDb {
public:
    static constexpr const char *kFileName = "learner.db";
    // What to do with a file SQLite finds damaged.
    enum class OnDamage {
        SetAside, // rename it with the date and start a new one (the program)
        Refuse,   // leave it and open nothing (tools that must not change it)
    };
    // The whole file is checked after an unclean end and at least this often;
    // other starts read only its header and schema, so that a long practice
    // history does not slow the start.
    static constexpr int kCheckEveryDays = 7;

    explicit LearnerDb(QString folder, OnDamage onDamage = OnDamage::SetAside);
    ~LearnerDb();
    LearnerDb(const LearnerDb &) = delete;
    LearnerDb &operator=(const LearnerDb &) = delete;

    // Opens the file, creating the folder and the file as needed. A damaged
    // file is renamed with the date and time ("learner.db.damaged-20261213-0712")
    // and a new one made, the takes still on disk listed in it again; a file
    // of a newer schema, a locked one or one that cannot be written is never
    // touched (the last is opened read-only).
    LearnerDbStatus open();
    void close();

    // How rows of the built-in courses in records of before the sentence ids
    // map to sentences; the migration that gives the records their keys asks
    // it. Set before open().
    void setRowKeys(RowKeyLookup rowKeys) { m_rowKeys = std::move(rowKeys); }

    bool isOpen() const;
    bool isReadOnly() const { return m_open && m_readOnly; }
    QString path() const;
    QString connectionName() const { return m_connection; }
    QSqlDatabase database() const;
    int schemaVersion() const;
    // The one owner of the writes that must not wait on the window's thread:
    // a thread with a connection of its own. Null while the file is closed
    // or read-only. close() runs what is queued before the file closes.
    SqliteWriter *writer() const { return m_writer.get(); }
    // For a store: reads on database(), writes through writer().
    SqliteWrites writes() const { return SqliteWrites(database(), writer()); }

    // How long a locked file is waited for before it is told as locked.
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }
    // Whether a path can be written. The system's answer by default; tests
    // give their own where the system's cannot be made to say no (root).
    void setWritableCheck(std::function<bool(const QString &)> check) { m_writable = std::move(check); }

private:
    enum class Access { ReadWrite, ReadOnly, Immutable };
    bool connect(Access access, QString *error);
    void disconnect();
    QString setAsideDamaged();
    bool migrate(int from, QString *error);
    SqliteTrouble check(bool whole, QString *error);
    bool checkIsDue();
    void noteChecked();
    bool createMissingTables(QString *error);
    SqliteTrouble lastTrouble(const QSqlError &error) const;

    QString m_folder;
    OnDamage m_onDamage;
    QString m_connection;
    bool m_open = false;
    bool m_readOnly = false;
    SqliteTrouble m_failure = SqliteTrouble::None; // of the last migration that failed
    int m_busyTimeoutMs = 2000;
    std::function<bool(const QString &)> m_writable;
    RowKeyLookup m_rowKeys;
    std::unique_ptr<SqliteWriter> m_writer;
};

} // namespace orvalen
