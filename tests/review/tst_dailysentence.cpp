// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "review/chinesecalendar.h"
#include "review/dailysentence.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen::review;

class TestDailySentence : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every day of a common and of a leap year has a line of its own, each
    // line its own day; 29 February's line only in the leap year.
    void everyDayHasItsRow_data()
    {
        QTest::addColumn<int>("year");
        QTest::newRow("2026") << 2026;
        QTest::newRow("2027") << 2027;
        QTest::newRow("2028, a leap year") << 2028;
    }
    void everyDayHasItsRow()
    {
        QFETCH(int, year);
        QList<int> seen(367, 0);
        int previous = 0;
        for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1)) {
            const int row = ordinaryRow(d);
            QVERIFY2(row >= 1 && row <= 366, qPrintable(d.toString(Qt::ISODate)));
            ++seen[row];
            if (row != 366) {
                QVERIFY2(row > previous, qPrintable(d.toString(Qt::ISODate))); // in date order
                previous = row;
            }
        }
        const bool leap = QDate::isLeapYear(year);
        for (int row = 1; row <= 365; ++row)
            QVERIFY2(seen[row] == 1, qPrintable(QString::number(row)));
        QCOMPARE(seen[366], leap ? 1 : 0);
        QCOMPARE(ordinaryRow(QDate(year, 1, 1)), 1);
        QCOMPARE(ordinaryRow(QDate(year, 2, 28)), 59);
        QCOMPARE(ordinaryRow(QDate(year, 3, 1)), 60);
        QCOMPARE(ordinaryRow(QDate(year, 12, 31)), 365);
        if (leap)
            QCOMPARE(ordinaryRow(QDate(year, 2, 29)), 366);
    }

    void lunarFestivals_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDate>("date");
        const QList<std::pair<const char *, QList<QDate>>> festivals = {
            {"lunar:1-1",
             {QDate(2026, 2, 17), QDate(2027, 2, 6), QDate(2028, 1, 26), QDate(2029, 2, 13), QDate(2030, 2, 3)}},
            {"lunar:1-15",
             {QDate(2026, 3, 3), QDate(2027, 2, 20), QDate(2028, 2, 9), QDate(2029, 2, 27), QDate(2030, 2, 17)}},
            {"lunar:5-5",
             {QDate(2026, 6, 19), QDate(2027, 6, 9), QDate(2028, 5, 28), QDate(2029, 6, 16), QDate(2030, 6, 5)}},
            {"lunar:7-7",
             {QDate(2026, 8, 19), QDate(2027, 8, 8), QDate(2028, 8, 26), QDate(2029, 8, 16), QDate(2030, 8, 5)}},
            {"lunar:8-15",
             {QDate(2026, 9, 25), QDate(2027, 9, 15), QDate(2028, 10, 3), QDate(2029, 9, 22), QDate(2030, 9, 12)}},
            {"lunar:9-9",
             {QDate(2026, 10, 18), QDate(2027, 10, 8), QDate(2028, 10, 26), QDate(2029, 10, 16), QDate(2030, 10, 5)}},
            {"lunar:12-last",
             {QDate(2026, 2, 16), QDate(2027, 2, 5), QDate(2028, 1, 25), QDate(2029, 2, 12), QDate(2030, 2, 2)}},
            {"term:冬至", {QDate(2026, 12, 22), QDate(2027, 12, 22), QDate(2028, 12, 21)}},
            {"term:清明", {QDate(2026, 4, 5), QDate(2027, 4, 5), QDate(2028, 4, 4)}},
            {"term:立秋", {QDate(2026, 8, 7), QDate(2027, 8, 8), QDate(2028, 8, 7)}},
        };
        for (const auto &[rule, dates] : festivals)
            for (const QDate &d : dates)
                QTest::addRow("%s %d", rule, d.year()) << QString::fromUtf8(rule) << d;
    }
    void lunarFestivals()
    {
        QFETCH(QString, rule);
        QFETCH(QDate, date);
        QString error;
        const std::optional<QDate> found = dateOfRule(rule, date.year(), &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(found, std::optional<QDate>(date));
    }

    // The solar terms are reckoned apart from ICU; its calendar puts the
    // winter solstice in the eleventh month and the spring equinox in the
    // second, as the calendar is built on them.
    void solarTermsAgreeWithTheLunarMonths()
    {
        for (int year = 2026; year <= 2035; ++year) {
            const std::optional<LunarDate> solstice = lunarDateOf(*dateOfSolarTerm(year, QStringLiteral("冬至")));
            QVERIFY(solstice);
            QCOMPARE(solstice->month, 11);
            const std::optional<LunarDate> equinox = lunarDateOf(*dateOfSolarTerm(year, QStringLiteral("春分")));
            QVERIFY(equinox);
            QCOMPARE(equinox->month, 2);
        }
    }

    void badRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::newRow("month 13") << "lunar:13-1";
        QTest::newRow("day 31") << "lunar:1-31";
        QTest::newRow("day 0") << "lunar:1-0";
        QTest::newRow("unknown term") << "term:夏天";
        QTest::newRow("unknown kind") << "moon:1-1";
        QTest::newRow("empty") << "";
    }
    void badRules()
    {
        QFETCH(QString, rule);
        QString error;
        QVERIFY(!dateOfRule(rule, 2026, &error));
        QVERIFY(!error.isEmpty());
    }

    // A festival line opens its true date, the date's own line after it; on
    // its nominal day it gives way to the ordinary line before it.
    void festivalsShareTheirDay_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("Spring Festival 2026") << QDate(2026, 2, 17) << QList<int>{36, 48};
        QTest::newRow("New Year's Eve 2026") << QDate(2026, 2, 16) << QList<int>{35, 47};
        QTest::newRow("the festival line's nominal day") << QDate(2026, 2, 5) << QList<int>{34};
        QTest::newRow("the eve line's nominal day") << QDate(2026, 2, 4) << QList<int>{34};
        QTest::newRow("Lantern 2026") << QDate(2026, 3, 3) << QList<int>{50, 62};
        QTest::newRow("Double Ninth 2026") << QDate(2026, 10, 18) << QList<int>{291};
        QTest::newRow("winter solstice 2026") << QDate(2026, 12, 22) << QList<int>{355, 356};
        QTest::newRow("the solstice line's nominal day") << QDate(2026, 12, 21) << QList<int>{354};
        QTest::newRow("winter solstice 2028, its own day") << QDate(2028, 12, 21) << QList<int>{355};
        QTest::newRow("an ordinary day") << QDate(2026, 7, 1) << QList<int>{182};
        QTest::newRow("leap day") << QDate(2028, 2, 29) << QList<int>{366};
        QTest::newRow("Spring Festival 2028") << QDate(2028, 1, 26) << QList<int>{36, 26};
    }
    void festivalsShareTheirDay()
    {
        QFETCH(QDate, date);
        QFETCH(QList<int>, rows);
        const DailySentences days(366, {{35, QStringLiteral("lunar:12-last")},
                                        {36, QStringLiteral("lunar:1-1")},
                                        {50, QStringLiteral("lunar:1-15")},
                                        {291, QStringLiteral("lunar:9-9")},
                                        {355, QStringLiteral("term:冬至")},
                                        {100, QStringLiteral("lunar:14-1")}});
        QCOMPARE(days.errors().size(), 1); // the bad rule's line stays an ordinary one
        QCOMPARE(days.rowsFor(date), rows);
    }

    // Every day of three years opens at a line, and a line a rule cannot
    // read is still shown on its own day.
    void everyDayOpensSomewhere()
    {
        const DailySentences days(366, {{36, QStringLiteral("lunar:1-1")}, {100, QStringLiteral("term:不是")}});
        for (QDate d(2026, 1, 1); d.year() <= 2028; d = d.addDays(1)) {
            const QList<int> rows = days.rowsFor(d);
            QVERIFY2(!rows.isEmpty() && rows.first() >= 1 && rows.first() <= 366, qPrintable(d.toString(Qt::ISODate)));
        }
        QCOMPARE(days.rowsFor(QDate(2026, 4, 10)), QList<int>{100});
    }

    // The tags a built course keeps in its own table, by sentence id.
    void readsTheCourseTable()
    {
        QTemporaryDir dir;
        const QString name = QStringLiteral("calendar-course");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(dir.filePath(QStringLiteral("course.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(
                q.exec(QStringLiteral("CREATE TABLE en365 (chinese TEXT, english TEXT, sentence_id INTEGER NULL)")));
            // Ids need not follow the rows: a line inserted later has a high one.
            for (const qint64 id : {1, 2, 500, 3, 4})
                QVERIFY(q.exec(QStringLiteral("INSERT INTO en365 VALUES ('中', 'en', %1)").arg(id)));
            QVERIFY(q.exec(QStringLiteral(
                "CREATE TABLE sentence_calendar (sentence_id INTEGER PRIMARY KEY, rule TEXT NOT NULL)")));
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO sentence_calendar VALUES (500, 'lunar:1-1'), (4, 'term:冬至'), (9, 'lunar:8-15')")));
            const QList<TaggedRow> tags = readCalendarTags(db, QStringLiteral("en365"));
            QCOMPARE(tags.size(), 2); // a tag of a sentence the course lacks is passed over
            QCOMPARE(tags[0].row, 5);
            QCOMPARE(tags[0].rule, QStringLiteral("term:冬至"));
            QCOMPARE(tags[1].row, 3);
            QVERIFY(q.exec(QStringLiteral("DROP TABLE sentence_calendar")));
            QVERIFY(readCalendarTags(db, QStringLiteral("en365")).isEmpty()); // a course of before
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

QTEST_GUILESS_MAIN(TestDailySentence)
#include "tst_dailysentence.moc"
