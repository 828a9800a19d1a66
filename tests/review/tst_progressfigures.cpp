// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/learnerdb.h"
#include "review/progressfigures.h"

#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace orvalen;
using namespace orvalen::review;

namespace {

// The learner lives in UTC+8; the log is stored in UTC.
const QTimeZone kBeijing(8 * 3600);

QDateTime local(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), kBeijing);
}

QString utc(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

bool exec(QSqlDatabase db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    return q.exec();
}

bool logPractice(QSqlDatabase db, const QDateTime &at, const QString &kind = QStringLiteral("listen"),
                 QVariant result = QVariant(QMetaType(QMetaType::Double)))
{
    return exec(db,
                QStringLiteral("INSERT INTO practice_log (at, course, row, kind, speed, result, sentence) "
                               "VALUES (?, '900', 1, ?, 1.0, ?, 1)"),
                {utc(at), kind, result});
}

bool card(QSqlDatabase db, int sentence, int state, double stability, const QDateTime &due, bool suspended = false,
          const QString &course = QStringLiteral("900"))
{
    return exec(db,
                QStringLiteral("INSERT INTO review_cards (course, sentence, added, state, due, stability, suspended) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {course, sentence, utc(due.addDays(-60)), state, utc(due), stability, suspended ? 1 : 0});
}

} // namespace

class TestProgressFigures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void runsOfDays_data()
    {
        QTest::addColumn<QList<QDate>>("days");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("longest");
        QTest::addRow("nothing") << QList<QDate>{} << QDate(2026, 3, 1) << 0 << 0;
        QTest::addRow("across a month end")
            << QList<QDate>{QDate(2026, 1, 30), QDate(2026, 1, 31), QDate(2026, 2, 1)} << QDate(2026, 2, 1) << 3 << 3;
        QTest::addRow("across a year end")
            << QList<QDate>{QDate(2026, 12, 31), QDate(2027, 1, 1)} << QDate(2027, 1, 1) << 2 << 2;
        QTest::addRow("through a leap day")
            << QList<QDate>{QDate(2028, 2, 28), QDate(2028, 2, 29), QDate(2028, 3, 1)} << QDate(2028, 3, 1) << 3 << 3;
        QTest::addRow("a leap year missing its 29th")
            << QList<QDate>{QDate(2028, 2, 28), QDate(2028, 3, 1)} << QDate(2028, 3, 1) << 1 << 1;
        QTest::addRow("28 February to 1 March of a common year")
            << QList<QDate>{QDate(2027, 2, 28), QDate(2027, 3, 1)} << QDate(2027, 3, 1) << 2 << 2;
        QTest::addRow("today not yet practised")
            << QList<QDate>{QDate(2026, 5, 9), QDate(2026, 5, 10)} << QDate(2026, 5, 11) << 2 << 2;
        QTest::addRow("a day missed") << QList<QDate>{QDate(2026, 5, 1), QDate(2026, 5, 2), QDate(2026, 5, 3),
                                                      QDate(2026, 5, 10)}
                                      << QDate(2026, 5, 12) << 0 << 3;
        QTest::addRow("unordered, twice")
            << QList<QDate>{QDate(2026, 5, 3), QDate(2026, 5, 1), QDate(2026, 5, 2), QDate(2026, 5, 2)}
            << QDate(2026, 5, 3) << 3 << 3;
        QTest::addRow("a row dated in the future")
            << QList<QDate>{QDate(2026, 5, 2), QDate(2026, 5, 3), QDate(2026, 5, 4)} << QDate(2026, 5, 3) << 2 << 2;
    }
    void runsOfDays()
    {
        QFETCH(QList<QDate>, days);
        QFETCH(QDate, today);
        const DayRuns runs = review::runsOfDays(days, today);
        QTEST(runs.current, "current");
        QTEST(runs.longest, "longest");
    }

    // The figures from a fixed log, on a clock in UTC+8.
    void figuresFromAFixedLog()
    {
        QTemporaryDir dir;
        LearnerDb learner(dir.path());
        QVERIFY(learner.open().usable());
        QSqlDatabase db = learner.database();
        // 28 February 2028 (a leap year): minutes 08:00, 08:01 and 08:05.
        QVERIFY(logPractice(db, local(2028, 2, 28, 8, 0, 5)));
        QVERIFY(logPractice(db, local(2028, 2, 28, 8, 0, 40)));
        QVERIFY(logPractice(db, local(2028, 2, 28, 8, 1, 10), QStringLiteral("dictation"), 80.0));
        QVERIFY(logPractice(db, local(2028, 2, 28, 8, 5, 0), QStringLiteral("dictation"), 100.0));
        // 29 February: 07:30 in Beijing is still the 28th in UTC; a review
        // in the same minute counts once, a reset not at all.
        QVERIFY(logPractice(db, local(2028, 2, 29, 7, 30, 0)));
        QVERIFY(exec(db,
                     QStringLiteral("INSERT INTO review_log (at, course, sentence, rating, state, elapsed_days, "
                                    "scheduled_days, stability, difficulty) VALUES (?, '900', 1, ?, 0, 0, 0, 1, 5)"),
                     {utc(local(2028, 2, 29, 7, 30, 30)), 3}));
        QVERIFY(exec(db,
                     QStringLiteral("INSERT INTO review_log (at, course, sentence, rating, state, elapsed_days, "
                                    "scheduled_days, stability, difficulty) VALUES (?, '900', 1, ?, 0, 0, 0, 1, 5)"),
                     {utc(local(2028, 2, 29, 7, 45, 0)), 0}));
        QVERIFY(exec(db,
                     QStringLiteral("INSERT INTO review_log (at, course, sentence, rating, state, elapsed_days, "
                                    "scheduled_days, stability, difficulty) VALUES (?, '900', 1, ?, 0, 0, 0, 1, 5)"),
                     {utc(local(2028, 2, 29, 7, 50, 0)), 4}));
        // 1 March, and a year and a half before (outside the calendar, in the longest run).
        QVERIFY(logPractice(db, local(2028, 3, 1, 21, 0, 0)));
        for (int d = 0; d < 5; ++d)
            QVERIFY(logPractice(db, local(2026, 9, 28, 20, 0).addDays(d)));
        QVERIFY(logPractice(db, local(2028, 3, 9, 9, 0, 0))); // dated in the future: no minute, no run

        const QDateTime now = local(2028, 3, 2, 6, 0);
        QVERIFY(card(db, 1, 2, 30.0, now.addDays(-3)));        // known, overdue: due today
        QVERIFY(card(db, 2, 2, 21.0, now.addSecs(17 * 3600))); // learning (21 is not over 21), due today 23:00
        QVERIFY(card(db, 3, 1, 0.5, now.addDays(1)));          // learning, tomorrow
        QVERIFY(card(db, 4, 0, 0, now.addDays(29)));           // new, the 30th day
        QVERIFY(card(db, 5, 2, 40.0, now.addDays(30)));        // known, past the 30 days
        QVERIFY(card(db, 6, 2, 40.0, now.addDays(2), true));   // suspended: not due
        QVERIFY(card(db, 7, 2, 40.0, now, false, QStringLiteral("gone"))); // its course is gone

        ProgressCalculator calc(db, [now] { return now; });
        const ProgressFigures f = calc.figures({{QStringLiteral("900"), 10}, {QStringLiteral("365"), 366}});
        QVERIFY2(calc.errorString().isEmpty(), qPrintable(calc.errorString()));
        QCOMPARE(f.today, QDate(2028, 3, 2));
        const QMap<QDate, int> minutes{{QDate(2028, 2, 28), 3}, {QDate(2028, 2, 29), 2}, {QDate(2028, 3, 1), 1}};
        QCOMPARE(f.minutesByDay, minutes);
        QCOMPARE(f.currentRun, 3); // today not yet: the run up to yesterday
        QCOMPARE(f.longestRun, 5);
        QCOMPARE(f.accuracy, (QList<AccuracyDay>{{QDate(2028, 2, 28), 90.0, 2}}));
        QCOMPARE(f.courses,
                 (QList<CourseProgress>{{QStringLiteral("365"), 366, 366, 0, 0},
                                        {QStringLiteral("900"), 10, 5, 2, 3}})); // a suspended card is still known
        QCOMPARE(f.dueByDay.size(), 30);
        QCOMPARE(f.dueByDay[0], 3); // overdue, later today, and the gone course's card
        QCOMPARE(f.dueByDay[1], 1);
        QCOMPARE(f.dueByDay[2], 0); // suspended
        QCOMPARE(f.dueByDay[29], 1);
        int total = 0;
        for (int n : f.dueByDay)
            total += n;
        QCOMPARE(total, 5);

        // Opened again, the closed days come from the cache: the same
        // figures, though the log of a closed day is gone.
        QVERIFY(exec(db, QStringLiteral("DELETE FROM practice_log WHERE at < ?"), {utc(local(2028, 2, 29, 0, 0))}));
        const ProgressFigures again = calc.figures({{QStringLiteral("900"), 10}, {QStringLiteral("365"), 366}});
        QCOMPARE(again.minutesByDay, minutes);
        QCOMPARE(again.longestRun, 5); // the old run is in the cache too
        // A clock in another zone counts the days anew, from the log.
        const QDateTime inUtc = now.toUTC();
        const ProgressFigures moved = ProgressCalculator(db, [inUtc] { return inUtc; }).figures({});
        const QMap<QDate, int> utcMinutes{{QDate(2028, 2, 28), 2}, {QDate(2028, 3, 1), 1}};
        QCOMPARE(moved.minutesByDay, utcMinutes); // 07:30 on the 29th in Beijing is the 28th in UTC
        QCOMPARE(moved.longestRun, 1);
    }
};

QTEST_GUILESS_MAIN(TestProgressFigures)
#include "tst_progressfigures.moc"
