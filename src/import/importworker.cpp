// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "importworker.h"

#include <QFile>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

namespace orvalen::import {

ImportWorker::ImportWorker(QObject *parent) : QObject(parent)
{
    // Registered so that finished can carry an ImportOutcome over a queued connection between
    // threads.
    qRegisterMetaType<ImportOutcome>();
    m_pool.setMaxThreadCount(1);
}

ImportWorker::~ImportWorker()
{
    // Cancelling before waiting makes a long import stop at its next check instead of running to
    // the end while the destructor blocks.
    cancel();
    m_job.waitForFinished();
}

bool ImportWorker::isRunning() const
{
    return m_job.isValid() && !m_job.isFinished();
}

bool ImportWorker::start(const ImportRequest &request)
{
    if (isRunning())
        return false;
    // Nothing is running at this point, so this returns at once; it makes sure the previous future
    // is done before it is replaced.
    m_job.waitForFinished();
    // Each run gets a fresh flag. The job holds its own shared copy, so cancel() on an earlier run
    // can never stop this one.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const auto cancelFlag = m_cancel;
    // Results go back as queued calls into this object's thread; a worker
    // destroyed meanwhile has cancelled and waited, so none arrives late.
    m_job = QtConcurrent::run(&m_pool, [request, cancelFlag, this] {
        int last = -1;
        ImportOutcome outcome = runImport(request, *cancelFlag, [&](int percent) {
            // Only changes are posted, so a stage that reports the same percent many times does
            // not flood the event queue.
            if (percent == last)
                return;
            last = percent;
            QMetaObject::invokeMethod(
                this, [this, percent] { Q_EMIT progressChanged(percent); }, Qt::QueuedConnection);
        });
        // A cancel that lands after runImport returned still counts. The outcome is marked
        // cancelled and any staged copy is deleted, so no copied audio is left without a course.
        if (cancelFlag->load()) {
            outcome.cancelled = true;
            if (!outcome.stagedCopy.isEmpty())
                QFile::remove(outcome.stagedCopy);
            outcome.stagedCopy.clear();
        }
        QMetaObject::invokeMethod(
            this, [this, outcome] { Q_EMIT finished(outcome); }, Qt::QueuedConnection);
    });
    return true;
}

void ImportWorker::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

} // namespace orvalen::import
