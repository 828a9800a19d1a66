#pragma once

#include "material/sentencekey.h"

#include <QSqlDatabase>
#include <QString>

namespace orvalen {

// How an opening of the learner database went, with a text for the learner
// when there is something to tell.
struct LearnerDbStatus {
    enum class State {
        Opened,    // an existing file, brought up to date
        Created,   // there was none: a new one
        Recreated, // the old one was damaged: set aside under `setAside`, a new one made
        TooNew,    // written by a newer program: left as it is, not opened
        Failed,    // cannot be opened or migrated: left as it is, not opened
    };
    State state = State::Failed;
    QString setAside; // the damaged file's new path (Recreated)
    QString message;  // for the learner; empty for Opened and Created

    bool usable() const { return state == State::Opened || state == State::Created || state == State::Recreated; }
};

// The learner's own database "learner.db": recipes, key bindings, settings
// per material, the practice log, and what later features add. It lives in a
// folder given by the caller (the per-user data folder in the program, a
// temporary one in tests) and owns one named SQLite connection on the thread
// that opened it. The schema version is the file's user_version; the
// migrations of learnermigrations.cpp bring it up to date at open, each in
// one transaction.
class LearnerDb {
public:
    static constexpr const char *kFileName = "learner.db";

    explicit LearnerDb(QString folder);
    ~LearnerDb();
    LearnerDb(const LearnerDb &) = delete;
    LearnerDb &operator=(const LearnerDb &) = delete;

    // Opens the file, creating the folder and the file as needed. A file that
    // is not a database or fails its integrity check is renamed with the date
    // and time ("learner.db.damaged-20261213-0712") and a new one made; a file
    // of a newer schema is never touched.
    LearnerDbStatus open();
    void close();

    // How rows of the built-in courses in records of before the sentence ids
    // map to sentences; the migration that gives the records their keys asks
    // it. Set before open().
    void setRowKeys(RowKeyLookup rowKeys) { m_rowKeys = std::move(rowKeys); }

    bool isOpen() const;
    QString path() const;
    QString connectionName() const { return m_connection; }
    QSqlDatabase database() const;
    int schemaVersion() const;

private:
    bool connect(QString *error);
    void disconnect();
    QString setAsideDamaged();
    bool migrate(int from, QString *error);

    QString m_folder;
    QString m_connection;
    bool m_open = false;
    RowKeyLookup m_rowKeys;
};

} // namespace orvalen
