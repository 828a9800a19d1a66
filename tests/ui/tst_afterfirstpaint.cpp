// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/afterfirstpaint.h"

#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWidget>

using namespace orvalen;

namespace {

// A page that fills its window, as the main window's pages do, counting its
// paints: the window under it gets none of its own.
class Page : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::cyan);
    }
};

struct Window {
    QWidget top;
    Page *page = new Page(&top);
    Window()
    {
        top.resize(200, 100);
        page->setGeometry(0, 0, 200, 100);
    }
};

} // namespace

class TestAfterFirstPaint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsOnceAfterTheFirstPaint()
    {
        Window w;
        w.top.show();
        int runs = 0;
        int paintsSeen = -1;
        // A fallback far beyond the wait: the paint itself must start it.
        runAfterFirstPaint(
            &w.top,
            [&] {
                ++runs;
                paintsSeen = w.page->paints;
            },
            60000);
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintsSeen >= 1);

        // Later pictures and a second showing do not run it again.
        w.page->repaint();
        w.top.hide();
        w.top.show();
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    void waitsForTheWindowToBeShown()
    {
        Window w;
        int runs = 0;
        int paintsSeen = -1;
        w.top.winId(); // a native window that is not shown yet
        runAfterFirstPaint(
            &w.top,
            [&] {
                ++runs;
                paintsSeen = w.page->paints;
            },
            60000);
        QTest::qWait(50);
        QCOMPARE(runs, 0);
        w.top.show();
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintsSeen >= 1);
    }

    // A window that is never painted must not hold the step back for ever.
    void runsAfterTheFallbackWhenNeverPainted()
    {
        Window w;
        int runs = 0;
        runAfterFirstPaint(
            &w.top, [&] { ++runs; }, 30);
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QTest::qWait(60);
        QCOMPARE(runs, 1);
    }

    void goesWithAWindowDestroyedFirst()
    {
        int runs = 0;
        {
            Window w;
            w.top.show();
            runAfterFirstPaint(
                &w.top, [&] { ++runs; }, 30);
        }
        QTest::qWait(100);
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(TestAfterFirstPaint)
#include "tst_afterfirstpaint.moc"
