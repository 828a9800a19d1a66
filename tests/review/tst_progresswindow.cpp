// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/learnerdb.h"
#include "scripteddialogs.h"
#include "ui/progress/progresscharts.h"
#include "ui/progress/progresswindow.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// A fixed clock at 20:00 in UTC+8; the window is given a lambda that returns it.
const QDateTime kNow(QDate(2028, 3, 2), QTime(20, 0), QTimeZone(8 * 3600));

// A learner who practised on 29 February and 1 and 2 March 2028.
void fillLog(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO practice_log (at, course, row, kind, speed, result, sentence) "
                             "VALUES (?, '900', 1, 'dictation', 1.0, 80, 1)"));
    // Three days (29 February, 1 and 2 March), each with ten entries a minute apart counting back
    // from 20:00, stored as UTC text the way the log keeps it.
    for (int d = -2; d <= 0; ++d)
        for (int m = 0; m < 10; ++m) {
            q.addBindValue(kNow.addDays(d).addSecs(-m * 60).toUTC().toString(Qt::ISODateWithMs));
            QVERIFY(q.exec());
        }
    // Running new SQL on the same query replaces the prepared insert; this adds one known card
    // (state 2) due on 5 March.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO review_cards (course, sentence, added, state, due, stability) "
                                  "VALUES ('900', 1, '2028-01-01T00:00:00.000Z', 2, '2028-03-05T00:00:00.000Z', 30)")));
}

// The members are destroyed in reverse order, so the window goes before the dialogs and the
// database it uses, and the temporary directory goes last.
struct Rig {
    Rig()
    {
        QVERIFY(learner.open().usable());
        fillLog(learner.database());
        window =
            std::make_unique<ProgressWindow>(ProgressWindowParts{learner.path(),
                                                                 {{QStringLiteral("900"), 20}},
                                                                 {{QStringLiteral("900"), QStringLiteral("英语900句")}},
                                                                 dialogs,
                                                                 QStringLiteral("Orvalen 测试"),
                                                                 [] { return kNow; }});
        window->show();
        // wait spins the event loop for up to 20 s until the window reports that its figures are
        // shown.
        QSignalSpy shown(window.get(), &ProgressWindow::figuresShown);
        QVERIFY(shown.wait(20000));
    }
    QTemporaryDir dir;
    LearnerDb learner{dir.path()};
    ScriptedDialogs dialogs;
    std::unique_ptr<ProgressWindow> window;
};

} // namespace

class TestProgressWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void minutesShadeTheCalendar_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("level");
        // The boundaries of each shade: 0 minutes gives 0, 1–5 give 1, 6–15 give 2, 16–30 give 3,
        // 31 or more give 4.
        for (const auto &[m, l] : std::initializer_list<std::pair<int, int>>{
                 {0, 0}, {1, 1}, {5, 1}, {6, 2}, {15, 2}, {16, 3}, {30, 3}, {31, 4}, {600, 4}})
            QTest::addRow("%d minutes", m) << m << l;
    }
    void minutesShadeTheCalendar()
    {
        QFETCH(int, minutes);
        QTEST(minutesLevel(minutes), "level");
    }

    // The figures counted on a worker come to the window: the runs of days,
    // a calendar square for each day of the last twelve months, the course
    // by its title, and 30 days ahead.
    void showsTheFigures()
    {
        Rig rig;
        // The three practised days end today, so the current run and the longest run are both 3.
        QCOMPARE(rig.window->runsText(), QStringLiteral("已连续学习 3 天，最长连续 3 天"));
        const QList<QChartView *> views = rig.window->chartViews();
        QCOMPARE(views.size(), 4);
        int squares = 0;
        int shaded = 0;
        // The first series holds the unshaded squares and every other series holds shaded ones;
        // each series is assumed to be a scatter series.
        for (QAbstractSeries *s : views[0]->chart()->series()) {
            const int n = int(static_cast<QScatterSeries *>(s)->count());
            squares += n;
            if (s != views[0]->chart()->series().first())
                shaded += n;
        }
        QCOMPARE(squares, 366); // 3 March 2027 to 2 March 2028, a leap day between
        QCOMPARE(shaded, 3);
        auto *weekdays = qobject_cast<QCategoryAxis *>(views[0]->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(weekdays);
        // Only every other weekday row carries a label.
        QCOMPARE(weekdays->categoriesLabels(), (QStringList{"日", "五", "三", "一"}));
        auto *courses = qobject_cast<QBarCategoryAxis *>(views[1]->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(courses);
        QCOMPARE(courses->categories(), QStringList{QStringLiteral("英语900句")});
        auto *days = qobject_cast<QBarCategoryAxis *>(views[3]->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(days);
        QCOMPARE(days->count(), 30);
        // Once the figures are shown, every push button needs an accessible name and must be
        // enabled.
        for (QPushButton *save : rig.window->findChildren<QPushButton *>())
            QVERIFY2(!save->accessibleName().isEmpty() && save->isEnabled(), qPrintable(save->objectName()));
    }

    // Each chart is saved as a PNG of the chart on screen, from its button
    // and the file dialog; a place that cannot be written is told.
    void savesAChartAsPng()
    {
        Rig rig;
        QTemporaryDir out;
        // The first answer has no extension and the file is expected as due.png; the second points
        // into a directory that does not exist, so that save must fail.
        rig.dialogs.fileAnswers = {out.filePath(QStringLiteral("due")), QStringLiteral("/nonexistent/dir/x.png")};
        QSignalSpy saved(rig.window.get(), &ProgressWindow::saved);
        // save3 is the button of the fourth chart, the one at index 3.
        auto *button = rig.window->findChild<QPushButton *>(QStringLiteral("save3"));
        button->setFocus();
        // The button is pressed from the keyboard, with Space on the focused button.
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(saved.wait(10000));
        QCOMPARE(saved.at(0).at(0).toBool(), true);
        const QImage image(out.filePath(QStringLiteral("due.png")));
        QVERIFY(!image.isNull());
        const qreal dpr = rig.window->chartViews()[3]->devicePixelRatioF();
        // The PNG is rendered at the screen's device pixel ratio, so its size is the view's size
        // scaled by it.
        QCOMPARE(image.size(), rig.window->chartViews()[3]->size() * dpr);
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(saved.wait(10000));
        QCOMPARE(saved.at(1).at(0).toBool(), false);
        // The failed save adds a message box to the two file dialogs.
        QCOMPARE(rig.dialogs.calls.size(), 3); // two file dialogs, one message
    }

    // A dark palette gives dark charts; Esc closes the window.
    void darkPaletteAndEsc()
    {
        // The palette is saved and later restored, so that tests run after this one see the normal
        // palette.
        const QPalette before = QApplication::palette();
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, Qt::white);
        QApplication::setPalette(dark);
        {
            // The inner scope destroys this window before the palette is restored.
            Rig rig;
            for (QChartView *v : rig.window->chartViews())
                QCOMPARE(v->chart()->theme(), QChart::ChartThemeDark);
            QTest::keyClick(rig.window.get(), Qt::Key_Escape);
            QVERIFY(!rig.window->isVisible());
        }
        QApplication::setPalette(before);
        // A new window made after the restore must pick the light theme.
        Rig light;
        QCOMPARE(light.window->chartViews()[0]->chart()->theme(), QChart::ChartThemeLight);
    }
};

// QTEST_MAIN creates a full application, which the widgets and charts need.
QTEST_MAIN(TestProgressWindow)
#include "tst_progresswindow.moc"
