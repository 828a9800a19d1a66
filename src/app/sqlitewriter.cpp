// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/sqlitewriter.h"

#include <QMutex>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <deque>

namespace orvalen {

namespace {

// One posted write and how its outcome is told; it stays at the queue's front while it runs and is
// moved out only once finished.
struct Job {
    QString what;
    SqliteWriter::Write write;
    bool toContext = false; // told through `done` on `context`, not failed()
    QPointer<QObject> context;
    SqliteWriter::Done done;
    SqliteWriter::Mode mode = SqliteWriter::Mode::Statements;
    // Runs so far, compared with Options::attempts to decide whether a locked file is tried again.
    int tries = 0;
};

// error and trouble are written only on failure, so a call that succeeds leaves whatever an
// earlier failure put there.
bool runStatement(QSqlDatabase &db, const QString &sql, QString *error, SqliteTrouble *trouble)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    *trouble = sqliteTroubleOf(db, q.lastError());
    return false;
}

} // namespace

// Shared by the writer and its worker, every field under mutex. pending falls only after a job's
// outcome has been handed on, so waitForWrites never returns ahead of it.
struct SqliteWriter::Queue {
    mutable QMutex mutex;
    QWaitCondition idle;
    std::deque<Job> jobs;
    int pending = 0;
};

// Lives on the owner's thread: the connection is made, used and closed there.
class SqliteWriter::Worker : public QObject {
public:
    Worker(QString path, Options options, std::shared_ptr<Queue> queue, SqliteWriter *owner)
        : m_path(std::move(path)), m_options(std::move(options)), m_queue(std::move(queue)), m_owner(owner)
    {}

    // Runs the queue's writes until it is empty or a write waits for a lock.
    void runQueued()
    {
        // While a retry is pending, wake-ups from newer posts return here, so nothing runs ahead
        // of the waiting write.
        if (m_waiting)
            return;
        for (;;) {
            Job *job = nullptr;
            {
                QMutexLocker lock(&m_queue->mutex);
                if (m_queue->jobs.empty())
                    return;
                // Only this worker pops the queue, so the front job stays put while it runs
                // unlocked.
                job = &m_queue->jobs.front(); // references survive push_back
            }
            QString error;
            SqliteTrouble trouble = SqliteTrouble::None;
            const bool ok = run(*job, &error, &trouble);
            ++job->tries;
            // With the defaults a write gets up to 3 tries, each waiting up to 2000 ms inside
            // SQLite, with 1000 ms between them: about 8 s before it is given up. OwnTransaction
            // writes get one try.
            if (!ok && trouble == SqliteTrouble::Locked && job->mode == Mode::Statements
                && job->tries < m_options.attempts) {
                // Later writes stay behind this one, so the order holds.
                m_waiting = true;
                QMetaObject::invokeMethod(
                    m_owner, [owner = m_owner, what = job->what] { Q_EMIT owner->waitingForLock(what); },
                    Qt::QueuedConnection);
                // The worker is the timer's context, so it fires on the worker's thread.
                QTimer::singleShot(m_options.retryDelayMs, this, [this] {
                    m_waiting = false;
                    runQueued();
                });
                return;
            }
            // Moved out under the lock, then told outside it, so telling never holds the mutex.
            Job finished;
            {
                QMutexLocker lock(&m_queue->mutex);
                finished = std::move(m_queue->jobs.front());
                m_queue->jobs.pop_front();
            }
            tell(finished, ok, error, trouble);
            QMutexLocker lock(&m_queue->mutex);
            if (--m_queue->pending == 0)
                m_queue->idle.wakeAll();
        }
    }

    void closeConnection()
    {
        if (m_connection.isEmpty())
            return;
        // database(name, false) returns the connection without opening it; that temporary is gone
        // before removeDatabase, which expects no handle still in use.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
        m_connection.clear();
    }

private:
    bool open(QString *error, SqliteTrouble *trouble)
    {
        if (!m_connection.isEmpty())
            return true;
        // Shared by every writer in the process, so no two writers share a connection name.
        static std::atomic<quint64> serial{0};
        const QString name = QStringLiteral("orvalen-writer-%1").arg(++serial);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_options.busyTimeoutMs));
            bool ok = db.open();
            if (!ok) {
                *error = db.lastError().text();
                *trouble = sqliteTroubleOf(db, db.lastError());
            }
            for (int i = 0; ok && i < m_options.pragmas.size(); ++i)
                ok = runStatement(db, QStringLiteral("PRAGMA ") + m_options.pragmas[i], error, trouble);
            if (ok) {
                m_connection = name;
                return true;
            }
        }
        // After the inner scope no handle to the connection is left; m_connection stays empty and
        // the next job opens afresh.
        QSqlDatabase::removeDatabase(name); // tried again with the next write
        return false;
    }

    bool run(Job &job, QString *error, SqliteTrouble *trouble)
    {
        if (!open(error, trouble))
            return false;
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (job.mode == Mode::OwnTransaction) {
            const bool ok = job.write(db, error);
            if (!ok)
                *trouble = sqliteTroubleNow(db);
            return ok;
        }
        // Taking the write lock first means a locked file fails here, before
        // anything is written, and the write can simply be run again.
        if (!runStatement(db, QStringLiteral("BEGIN IMMEDIATE"), error, trouble))
            return false;
        if (!job.write(db, error)) {
            *trouble = sqliteTroubleNow(db); // before the rollback clears it
            // runStatement writes only on failure, so when the rollback succeeds the write's own
            // error and trouble are what is told.
            runStatement(db, QStringLiteral("ROLLBACK"), error, trouble);
            return false;
        }
        // A failed commit keeps its own error and trouble; the rollback after it reports into
        // throwaway variables.
        if (!runStatement(db, QStringLiteral("COMMIT"), error, trouble)) {
            QString ignored;
            SqliteTrouble alsoIgnored;
            runStatement(db, QStringLiteral("ROLLBACK"), &ignored, &alsoIgnored);
            return false;
        }
        return true;
    }

    void tell(Job &job, bool ok, const QString &error, SqliteTrouble trouble)
    {
        // Writes posted with a context are never logged or sent through failed(); only their done
        // callback hears of them.
        if (job.toContext) {
            // Through the owner, on whose thread the context lives: whether
            // the context is still there can only be asked there.
            QMetaObject::invokeMethod(
                m_owner,
                [context = job.context, done = std::move(job.done), ok, error] {
                    // The QPointer is null once the context has been destroyed, and done is then
                    // never called.
                    if (context)
                        done(ok, error);
                },
                Qt::QueuedConnection);
            return;
        }
        // A plain write that succeeded is told nothing.
        if (ok)
            return;
        // Also in the log: a failure while the program quits has no window left to show it.
        qWarning("%s not written to %s: %s", qPrintable(job.what), qPrintable(m_path), qPrintable(error));
        QMetaObject::invokeMethod(
            m_owner, [owner = m_owner, what = job.what, error, trouble] { Q_EMIT owner->failed(what, error, trouble); },
            Qt::QueuedConnection);
    }

    QString m_path;
    Options m_options;
    std::shared_ptr<Queue> m_queue;
    SqliteWriter *m_owner;
    QString m_connection;
    bool m_waiting = false; // a write waits for the lock; a timer runs the queue again
};

SqliteWriter::SqliteWriter(QString path, Options options, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_queue(std::make_shared<Queue>())
{
    m_thread.setObjectName(QStringLiteral("sqlite-writer"));
    // Made without a parent, since moveToThread does not move an object that has one; deleted by
    // hand once the thread has stopped.
    m_worker = new Worker(m_path, std::move(options), m_queue, this);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

SqliteWriter::~SqliteWriter()
{
    // Blocks the calling thread, lock pauses included, until every queued write is told; only then
    // is the connection closed on the worker's thread while this thread waits.
    waitForWrites();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->closeConnection(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void SqliteWriter::post(const QString &what, Write write)
{
    Job job;
    job.what = what;
    job.write = std::move(write);
    {
        QMutexLocker lock(&m_queue->mutex);
        m_queue->jobs.push_back(std::move(job));
        // Counted under the same lock as the push, so a waitForWrites that follows sees this job.
        ++m_queue->pending;
    }
    // One wake-up per post; extra ones find the queue empty or a retry pending and return.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->runQueued(); }, Qt::QueuedConnection);
}

void SqliteWriter::post(const QString &what, Write write, QObject *context, Done done, Mode mode)
{
    Job job;
    job.what = what;
    job.write = std::move(write);
    job.toContext = true;
    job.context = context;
    job.done = std::move(done);
    // Only this overload stores a mode; plain posts always run as Statements.
    job.mode = mode;
    {
        QMutexLocker lock(&m_queue->mutex);
        m_queue->jobs.push_back(std::move(job));
        ++m_queue->pending;
    }
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->runQueued(); }, Qt::QueuedConnection);
}

void SqliteWriter::waitForWrites()
{
    QMutexLocker lock(&m_queue->mutex);
    while (m_queue->pending > 0)
        m_queue->idle.wait(&m_queue->mutex);
}

int SqliteWriter::pending() const
{
    QMutexLocker lock(&m_queue->mutex);
    return m_queue->pending;
}

bool SqliteWrites::write(const QString &what, const SqliteWriter::Write &write, QString *error)
{
    // The write is only queued here, so true says nothing yet about whether it will be written.
    if (m_writer) {
        m_writer->post(what, write);
        return true;
    }
    QString failure;
    // Inside a caller's transaction (a migration) the write is part of it.
    const bool own = m_db.transaction();
    bool ok = write(m_db, &failure);
    // When a transaction is already open, transaction() gives false and this call neither commits
    // nor rolls back, leaving that to the caller.
    if (own) {
        if (ok)
            ok = m_db.commit();
        if (!ok) {
            // The write's own message wins; the connection's last error is used only when the
            // write left none, as after a failed commit.
            if (failure.isEmpty())
                failure = m_db.lastError().text();
            m_db.rollback();
        }
    }
    if (!ok && error)
        *error = failure;
    return ok;
}

} // namespace orvalen
