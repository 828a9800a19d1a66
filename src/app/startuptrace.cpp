// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/startuptrace.h"

#include <QElapsedTimer>

namespace orvalen {

Q_LOGGING_CATEGORY(lcStartup, "orvalen.startup", QtWarningMsg)

namespace {

// Started while the program's static data is set up, before main().
const QElapsedTimer kSinceLoad = [] {
    QElapsedTimer clock;
    clock.start();
    return clock;
}();

} // namespace

void startupCheckpoint(const char *step)
{
    qCDebug(lcStartup, "%7.1f ms  %s", double(kSinceLoad.nsecsElapsed()) / 1e6, step);
}

} // namespace orvalen
