// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/slowwork.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace orvalen {

// The description is ignored here: nothing is shown while the work runs.
void waitOnWorker(const QString &, const std::function<void()> &work)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    // Connected before the future is set, so work that ends at once still quits the loop;
    // waitForFinished below holds the return until the work has ended.
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(work));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    watcher.waitForFinished();
}

} // namespace orvalen
