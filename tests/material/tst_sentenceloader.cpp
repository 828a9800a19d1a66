// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "material/materialdb.h"
#include "material/sentencelist.h"

#include "materialfixture.h"
#include "scripteddialogs.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

// Checks LoadMaterialList: which rows a load appends, how ItemCounter numbers them, the Mark and
// EndMark each row gets, one model insert per load, and that the file is left unlocked.
class TestSentenceLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Rows are "number|chinese|english|code|Mark|EndMark"; loads are
    // "365" or "900", with " notebook" for the notebook form.
    void load_data()
    {
        QTest::addColumn<Records>("en365");
        QTest::addColumn<Records>("en900");
        QTest::addColumn<QStringList>("loads");
        QTest::addColumn<int>("counterBefore");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("counterAfter");

        // abc has 乙 and 丙 marked; the normal form shows every record, with Mark set to its own
        // sndbegin and EndMark empty.
        const Records abc = {{"甲", "A", 10, 0}, {"乙", "B", 20, 1}, {"丙", "C", 30, 1}};
        // xyz flags 子 with -1, which the notebook form takes as marked. In the notebook row, 乙
        // gets Mark 10 from the unmarked 甲, 子 starts at 0, and 寅 gets 15 from 丑.
        const Records xyz = {{"子", "X", 5, -1}, {"丑", "Y", 15, 0}, {"寅", "Z", 25, 1}};

        QTest::newRow("normal list") << abc << Records{} << QStringList{"365"} << 0
                                     << QStringList{"1|甲|A|365|10|", "2|乙|B|365|20|", "3|丙|C|365|30|"} << 3;
        QTest::newRow("empty table") << Records{} << xyz << QStringList{"365"} << 0 << QStringList{} << 0;
        // counterBefore 1 makes the first row number 2, and the counter ends at the last number
        // used, 4.
        QTest::newRow("numbers go on from an earlier range start")
            << Records{} << xyz << QStringList{"900"} << 1
            << QStringList{"2|子|X|900|5|", "3|丑|Y|900|15|", "4|寅|Z|900|25|"} << 4;
        // Marks come from the record before in its own table, marked or not;
        // the first record of each table begins at 0 (not at the end of the
        // last "365" row), and the numbers run on across both loads.
        QTest::newRow("notebook of both materials")
            << abc << xyz << QStringList{"365 notebook", "900 notebook"} << 0
            << QStringList{"1|乙|B|365|10|20", "2|丙|C|365|20|30", "3|子|X|900|0|5", "4|寅|Z|900|15|25"} << 4;
        // A single unmarked record gives no rows and leaves the counter at 0.
        QTest::newRow("notebook without marks")
            << Records{{"甲", "A", 10, 0}} << Records{} << QStringList{"365 notebook"} << 0 << QStringList{} << 0;
        // The second load appends after the first and keeps counting, so xyz becomes rows 4 to 6.
        QTest::newRow("two normal loads append") << abc << xyz << QStringList{"365", "900"} << 0
                                                 << QStringList{"1|甲|A|365|10|", "2|乙|B|365|20|", "3|丙|C|365|30|",
                                                                "4|子|X|900|5|",  "5|丑|Y|900|15|", "6|寅|Z|900|25|"}
                                                 << 6;
        // Null texts give empty fields.
        QTest::newRow("null texts") << Records{{QVariant(), "English only", 10, 1}, {"只有中文", QVariant(), 20, 1}}
                                    << Records{} << QStringList{"365"} << 0
                                    << QStringList{"1||English only|365|10|", "2|只有中文||365|20|"} << 2;
        // An unreadable end leaves the carried position as it was.
        QTest::newRow("unreadable sndbegin, normal")
            << Records{{"甲", "A", "x", 0},  {"乙", "B", 20, 0},           {"丙", "C", QVariant(), 0},
                       {"丁", "D", 12.5, 0}, {"戊", "E", 5000000000LL, 0}, {"己", "F", 60, 0}}
            << Records{} << QStringList{"365"} << 0 << QStringList{"1|甲|A|365|0|",  "2|乙|B|365|20|", "3|丙|C|365|20|",
                                                                   "4|丁|D|365|20|", "5|戊|E|365|20|", "6|己|F|365|60|"}
            << 6;
        // In the normal row above, 甲's "x" shows the starting 0, and the null, 12.5 and 5000000000
        // ends each keep 20. Here 乙's own end is unreadable, so its EndMark is empty, and 丙 still
        // gets Mark 10, with EndMark 30.
        QTest::newRow("unreadable sndbegin, notebook")
            << Records{{"甲", "A", 10, 0}, {"乙", "B", "x", 1}, {"丙", "C", 30, 1}} << Records{}
            << QStringList{"365 notebook"} << 0 << QStringList{"1|乙|B|365|10|", "2|丙|C|365|10|30"} << 2;
        // No row for an unreadable mark; its end still carries on.
        QTest::newRow("unreadable isreaded")
            << Records{{"甲", "A", 10, "x"}, {"乙", "B", 20, QVariant()}, {"丙", "C", 30, 1}, {"丁", "D", 40, 2.5}}
            << Records{} << QStringList{"365 notebook"} << 0 << QStringList{"1|丙|C|365|20|30"} << 1;
        // The normal form keeps a record whose flag is unreadable. In the notebook row above, 丙
        // gets Mark 20 from 乙, whose null flag gave no row, and 丁's 2.5 gives no row.
        QTest::newRow("unreadable isreaded, normal list keeps the row")
            << Records{{"甲", "A", 10, "x"}} << Records{} << QStringList{"365"} << 0 << QStringList{"1|甲|A|365|10|"}
            << 1;
        // en900 is created only when it has records, so both 900 loads find no table and the
        // counter stays at 5.
        QTest::newRow("missing table appends nothing")
            << abc << Records{} << QStringList{"900", "900 notebook"} << 5 << QStringList{} << 5;
        // The 16-bit counter stops at its top; the rows still show their
        // true running numbers.
        QTest::newRow("counter at its top")
            << abc << Records{} << QStringList{"365"} << 32766
            << QStringList{"32767|甲|A|365|10|", "32768|乙|B|365|20|", "32769|丙|C|365|30|"} << 32767;
    }

    void load()
    {
        QFETCH(Records, en365);
        QFETCH(Records, en900);
        QFETCH(QStringList, loads);
        QFETCH(int, counterBefore);
        QFETCH(QStringList, rows);
        QFETCH(int, counterAfter);

        MaterialFolder folder;
        folder.addTable("365", en365);
        // en365 is always created, even with no records, so "empty table" still has a table to
        // read.
        if (!en900.isEmpty())
            folder.addTable("900", en900);
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        SentenceList list;
        // In the counter row, the int16 counter starts at 32766 and stops at 32767, while the rows
        // still read 32767 to 32769.
        list.ItemCounter = std::int16_t(counterBefore);
        for (const QString &load : loads)
            LoadMaterialList(db, list, load.left(3), load.endsWith(QLatin1String("notebook")));
        QCOMPARE(renderRows(list), rows);
        QCOMPARE(int(list.ItemCounter), counterAfter);
        QVERIFY(dialogs.calls.isEmpty());
    }

    // Neither form of load creates the file or moves the counter.
    void missingFileAppendsNothingAndCreatesNothing()
    {
        MaterialFolder folder;
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        SentenceList list;
        LoadMaterialList(db, list, "365", false);
        LoadMaterialList(db, list, "900", true);
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.ItemCounter, std::int16_t(0));
        QVERIFY(!QFile::exists(folder.dbPath()));
        QVERIFY(dialogs.calls.isEmpty());
    }

    // The view hears of a whole load at once, and of an empty one not at all.
    void aLoadIsOneInsert()
    {
        MaterialFolder folder;
        Records many;
        // 500 records must reach the view as one insert of rows 0 to 499, and the empty 900 load
        // must send none.
        for (int i = 1; i <= 500; ++i)
            many.append({QString::number(i), "E", i * 10, 0});
        folder.addTable("365", many);
        folder.addTable("900", {});
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        SentenceList list;
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        LoadMaterialList(db, list, "365", false);
        LoadMaterialList(db, list, "900", false);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 499);
        QCOMPARE(list.rowCount(), 500);
        // Row 499's Mark is the last record's sndbegin, 500 × 10 = 5000.
        QCOMPARE(list.data(list.index(499, SentenceList::MarkCol)).toString(), QStringLiteral("5000"));
    }

    // The cursor is closed at the end: another program can take the write
    // lock at once.
    void loadLeavesTheFileFree()
    {
        MaterialFolder folder;
        folder.addTable("365", {{"甲", "A", 10, 1}, {"乙", "B", 20, 1}});
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        SentenceList list;
        LoadMaterialList(db, list, "365", true);
        QVERIFY(db.cursor()->atEnd());
        // BEGIN EXCLUSIVE succeeding on another connection shows that the load released its read
        // lock.
        Connection other(folder.dbPath(), 0);
        QVERIFY(other.exec("BEGIN EXCLUSIVE"));
        QVERIFY(other.exec("COMMIT"));
    }
};

QTEST_GUILESS_MAIN(TestSentenceLoader)
#include "tst_sentenceloader.moc"
