// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "export/exportrun.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

namespace orvalen::exporting {

// One export running on a thread of its own, for the window: it hears
// progress and the end as signals on its own thread and can cancel. The
// thread has an event loop, which rendering clips needs.
class ExportJob : public QObject {
    Q_OBJECT
public:
    explicit ExportJob(QObject *parent = nullptr);
    ~ExportJob() override; // cancels and waits for a running export

    // Where the learner's takes are listed: the learner database's file and
    // the takes' folder. Read on the worker through a connection of its own,
    // so the window's thread never waits on the listing.
    struct TakesSource {
        QString database;
        QString folder;
    };

    // False when one is running already. With `takes` given, the selection's
    // takes are attached on the worker when the request needs them (a
    // package with takes, or takes for a teacher).
    bool start(const ExportRequest &request, const std::optional<TakesSource> &takes = std::nullopt);
    void cancel();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void progressed(int done, int total);
    void finished(const orvalen::exporting::ExportOutcome &outcome);

private:
    // An export can run for a minute: a pool of its own, so it never holds
    // a thread of the global pool that short jobs wait for.
    QThreadPool m_pool;
    QFuture<void> m_future;
    bool m_running = false;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

// What the window says at the end, in Chinese.
QString endMessage(const ExportOutcome &outcome, const QString &out);

} // namespace orvalen::exporting

Q_DECLARE_METATYPE(orvalen::exporting::ExportOutcome)
