// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "importjob.h"

#include <QObject>
#include <QFuture>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace orvalen::import {

// Runs one import at a time on a thread of its own; the owner (the wizard)
// sees only its signals, delivered on the owner's thread. Destroying it
// cancels a running import and waits for it to stop.
class ImportWorker : public QObject {
    Q_OBJECT

public:
    explicit ImportWorker(QObject *parent = nullptr);
    ~ImportWorker() override;

    // False when an import is still running.
    bool start(const ImportRequest &request);
    void cancel();
    bool isRunning() const;

Q_SIGNALS:
    void progressChanged(int percent);
    // Also after a cancel (outcome.cancelled) or a failure (outcome.error).
    void finished(const orvalen::import::ImportOutcome &outcome);

private:
    // One import at a time, on a pool of its own: an import of an hour's
    // recording must not hold a thread of the global pool for minutes.
    QThreadPool m_pool;
    QFuture<void> m_job;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace orvalen::import

Q_DECLARE_METATYPE(orvalen::import::ImportOutcome)
