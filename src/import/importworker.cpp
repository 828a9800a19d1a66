// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "importworker.h"

#include <QFile>
#include <QMetaObject>

namespace orvalen::import {

ImportWorker::ImportWorker(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<ImportOutcome>();
}

ImportWorker::~ImportWorker()
{
    cancel();
    if (m_thread)
        m_thread->wait();
}

bool ImportWorker::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool ImportWorker::start(const ImportRequest &request)
{
    if (isRunning())
        return false;
    if (m_thread)
        m_thread->wait();
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const auto cancelFlag = m_cancel;
    // Results go back as queued calls into this object's thread; a worker
    // destroyed meanwhile has cancelled and waited, so none arrives late.
    m_thread.reset(QThread::create([request, cancelFlag, this] {
        int last = -1;
        ImportOutcome outcome = runImport(request, *cancelFlag, [&](int percent) {
            if (percent == last)
                return;
            last = percent;
            QMetaObject::invokeMethod(this, [this, percent] { Q_EMIT progressChanged(percent); }, Qt::QueuedConnection);
        });
        if (cancelFlag->load()) {
            outcome.cancelled = true;
            if (!outcome.stagedCopy.isEmpty())
                QFile::remove(outcome.stagedCopy);
            outcome.stagedCopy.clear();
        }
        QMetaObject::invokeMethod(this, [this, outcome] { Q_EMIT finished(outcome); }, Qt::QueuedConnection);
    }));
    m_thread->start();
    return true;
}

void ImportWorker::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

} // namespace orvalen::import
