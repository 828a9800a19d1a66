// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/sqlitetrouble.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

namespace orvalen {

// The one owner of the writes to an SQLite file: a thread of its own with a
// connection of its own that runs the writes in the order they were posted,
// so that whoever posts (the window's thread) never waits on the file's
// lock. A write that finds the file locked is tried again after a pause; one
// that still fails, or fails for another reason, is told late (failed(), or
// the write's own callback), never dropped silently. A reader that must see
// what was posted calls waitForWrites() first. Destroying the owner runs
// every write still queued before its connection closes.
class SqliteWriter : public QObject {
    Q_OBJECT
public:
    // Runs on the owner's thread with its connection: true when written,
    // false with `error` set when not.
    using Write = std::function<bool(QSqlDatabase &db, QString *error)>;
    // Told once a write is done or given up, on the thread of the context
    // it was posted with.
    using Done = std::function<void(bool ok, const QString &error)>;

    enum class Mode {
        // Statements only: the owner runs them in a transaction it takes
        // first (BEGIN IMMEDIATE), rolls back on failure and tries again,
        // up to `attempts` times, while the file is locked.
        Statements,
        // A write with a transaction and side effects of its own (files):
        // run once as it is; the caller is told and decides.
        OwnTransaction,
    };

    struct Options {
        int busyTimeoutMs = 2000; // how long one try waits for the lock
        int attempts = 3;         // tries of a write that finds the file locked
        int retryDelayMs = 1000;  // the pause between two of them
        QStringList pragmas;      // run when the connection opens ("foreign_keys = ON")
    };

    explicit SqliteWriter(QString path, Options options, QObject *parent = nullptr);
    explicit SqliteWriter(QString path, QObject *parent = nullptr) : SqliteWriter(std::move(path), Options(), parent) {}
    ~SqliteWriter() override;
    SqliteWriter(const SqliteWriter &) = delete;
    SqliteWriter &operator=(const SqliteWriter &) = delete;

    QString path() const { return m_path; }

    // Queues a write; `what` names it for the learner ("练习记录"). A write
    // that is given up is told through failed().
    void post(const QString &what, Write write);
    // The same, with `done` called instead of failed(), on this object's
    // thread, where `context` lives, and dropped with `context`.
    void post(const QString &what, Write write, QObject *context, Done done, Mode mode = Mode::Statements);

    // Blocks until every write posted so far has been run or given up.
    void waitForWrites();
    // Writes posted and not yet run or given up.
    int pending() const;

Q_SIGNALS:
    // A write was given up; on this object's thread.
    void failed(const QString &what, const QString &error, orvalen::SqliteTrouble trouble);
    // A try found the file locked and the write waits to be tried again.
    void waitingForLock(const QString &what);

private:
    struct Queue;
    class Worker;

    QString m_path;
    std::shared_ptr<Queue> m_queue;
    QThread m_thread;
    Worker *m_worker = nullptr;
};

// Where a store's writes go: to the owner when it has one (the program),
// else run at once on the store's own connection (tools, tests), each
// write in a transaction of its own unless one is already open.
class SqliteWrites {
public:
    // A store given only a connection writes on it at once, as before.
    SqliteWrites(QSqlDatabase db) : m_db(std::move(db)) {} // NOLINT(google-explicit-constructor)
    SqliteWrites(QSqlDatabase db, SqliteWriter *writer) : m_db(std::move(db)), m_writer(writer) {}

    // True when written or queued; false with `error` set when written at
    // once and failed. A queued write that fails is told by the writer.
    bool write(const QString &what, const SqliteWriter::Write &write, QString *error = nullptr);
    // Before a read that must see what was posted.
    void waitForWrites() const
    {
        if (m_writer)
            m_writer->waitForWrites();
    }
    QSqlDatabase database() const { return m_db; }
    SqliteWriter *writer() const { return m_writer; }

private:
    QSqlDatabase m_db;
    SqliteWriter *m_writer = nullptr;
};

} // namespace orvalen
