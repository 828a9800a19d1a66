// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "export/exportjob.h"

#include "learner/takestore.h"

#include <QDir>
#include <QSqlDatabase>
#include <QThread>
#include <QtConcurrent>

namespace orvalen::exporting {

ExportJob::ExportJob(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<ExportOutcome>();
    m_pool.setMaxThreadCount(1);
}

ExportJob::~ExportJob()
{
    if (m_running) {
        m_cancel->store(true);
        m_future.waitForFinished();
    }
}

namespace {

// The takes of the selection from their own read-only connection, opened
// and closed on the calling thread.
void attachTakesFrom(const ExportJob::TakesSource &source, ExportSelection &selection)
{
    const QString connection =
        QStringLiteral("orvalen-export-takes-%1").arg(reinterpret_cast<quintptr>(QThread::currentThread()), 0, 16);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(source.database);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open())
            attachTakes(selection, TakeStore(db, source.folder));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

bool ExportJob::start(const ExportRequest &request, const std::optional<TakesSource> &takes)
{
    if (m_running)
        return false;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const auto cancel = m_cancel;
    m_running = true;
    // The worker reports through queued calls: this object lives on the
    // window's thread, and the destructor waits for the worker, so `this`
    // outlives every call the worker queues.
    m_future = QtConcurrent::run(&m_pool, [this, request, takes, cancel] {
        ExportRequest withTakes = request;
        if (takes && (request.withTakes || request.format == ExportFormat::Takes))
            attachTakesFrom(*takes, withTakes.selection);
        const ExportOutcome outcome = runExport(
            withTakes,
            [this](int done, int total) {
                QMetaObject::invokeMethod(
                    this, [this, done, total] { Q_EMIT progressed(done, total); }, Qt::QueuedConnection);
            },
            cancel.get());
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                m_future.waitForFinished();
                m_running = false;
                Q_EMIT finished(outcome);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ExportJob::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

QString endMessage(const ExportOutcome &outcome, const QString &out)
{
    if (outcome.ok)
        return QStringLiteral("已导出到“%1”。").arg(QDir::toNativeSeparators(out));
    return outcome.problem.chinese;
}

} // namespace orvalen::exporting
