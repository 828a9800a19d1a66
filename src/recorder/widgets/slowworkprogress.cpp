// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/widgets/slowworkprogress.h"

#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

namespace orvalen {

namespace {
// Work shorter than this is over before a box could be read.
constexpr int kShowAfterMs = 300;
} // namespace

SlowWork slowWorkShownOver(QWidget *window)
{
    QPointer<QWidget> parent(window);
    return [parent](const QString &what, const std::function<void()> &work) {
        QProgressDialog box(what, QString(), 0, 0, parent);
        box.setWindowTitle(what);
        box.setAccessibleName(what);
        box.setWindowModality(Qt::WindowModal);
        box.setMinimumDuration(0);
        box.setAutoReset(false);
        box.setAutoClose(false);
        box.hide();
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, &box, &QWidget::show);
        later.start(kShowAfterMs);
        waitOnWorker(what, work);
    };
}

} // namespace orvalen
