// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "material/materialdb.h"
#include "material/materialtext.h"

#include "materialfixture.h"
#include "scripteddialogs.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

// Checks the text that ShowMaterialText and ShowNotebookText build: each record becomes english,
// CRLF, then chinese, and records are joined by an empty CRLF line. It also counts how often the
// busy callback runs, and checks that the cursor is closed and no dialog is asked for.
class TestMaterialText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void layout_data()
    {
        QTest::addColumn<Records>("records");
        QTest::addColumn<bool>("notebookOnly");
        QTest::addColumn<QString>("text");
        // From the rows: the callback runs once for a table of two or more records, whether or not
        // any is marked, and not at all for zero or one.
        QTest::addColumn<int>("busyCalls");

        QTest::newRow("no records") << Records{} << false << QString() << 0;
        QTest::newRow("one record") << Records{{"你好", "Hello", 10, 0}} << false << "Hello\r\n你好" << 0;
        QTest::newRow("two records") << Records{{"你好", "Hello", 10, 0}, {"再见", "Goodbye", 20, 0}} << false
                                     << "Hello\r\n你好\r\n\r\nGoodbye\r\n再见" << 1;
        // A null english gives an empty first line before the chinese, and a null chinese on the
        // last record leaves the text ending in CRLF.
        QTest::newRow("null english") << Records{{"你好", QVariant(), 10, 0}, {"再见", "Goodbye", 20, 0}} << false
                                      << "\r\n你好\r\n\r\nGoodbye\r\n再见" << 1;
        QTest::newRow("null chinese last") << Records{{"你好", "Hello", 10, 0}, {QVariant(), "Goodbye", 20, 0}} << false
                                           << "Hello\r\n你好\r\n\r\nGoodbye\r\n"
                                           << 1;
        // Records whose flag is 0 or "x" are left out; B and D, flagged 1, are shown.
        QTest::newRow("notebook only") << Records{{"甲", "A", 10, 0},
                                                  {"乙", "B", 20, 1},
                                                  {"丙", "C", 30, "x"},
                                                  {"丁", "D", 40, 1}}
                                       << true << "B\r\n乙\r\n\r\nD\r\n丁" << 1;
        // Nothing marked gives empty text, yet the callback still ran once, since the table has
        // two records.
        QTest::newRow("notebook only, nothing marked")
            << Records{{"甲", "A", 10, 0}, {"乙", "B", 20, 0}} << true << QString() << 1;
    }

    void layout()
    {
        QFETCH(Records, records);
        QFETCH(bool, notebookOnly);
        QFETCH(QString, text);
        QFETCH(int, busyCalls);
        MaterialFolder folder;
        folder.addTable("900", records);
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        int busy = 0;
        QCOMPARE(ShowMaterialText(db, "900", notebookOnly, [&] { ++busy; }), text);
        QCOMPARE(busy, busyCalls);
        QVERIFY(db.cursor()->atEnd()); // closed
    }

    // Every record is shown, however many there are.
    void showsEveryRecord()
    {
        MaterialFolder folder;
        Records records;
        QStringList expected;
        // 1000 records give 999 separators and none after the last, so a lost first or last
        // record, or a stray separator, would show.
        for (int i = 1; i <= 1000; ++i) {
            records.append({QStringLiteral("句%1").arg(i), QStringLiteral("Sentence %1").arg(i), i * 10, 0});
            expected << QStringLiteral("Sentence %1\r\n句%1").arg(i);
        }
        folder.addTable("365", records);
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        int busy = 0;
        const QString text = ShowMaterialText(db, "365", false, [&] { ++busy; });
        QCOMPARE(text.count(QStringLiteral("\r\n\r\n")), 999);
        QVERIFY(text.endsWith(QStringLiteral("Sentence 1000\r\n句1000")));
        QCOMPARE(text, expected.join(QStringLiteral("\r\n\r\n")));
        // Even for 1000 records the callback runs once, not once per record.
        QCOMPARE(busy, 1);
    }

    // With no file, then with a file lacking en900, and then with the unknown code 366, the text
    // is empty, the callback never runs and no dialog appears; the first call must not create the
    // file.
    void missingFileOrTableGivesEmptyText()
    {
        MaterialFolder folder;
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        int busy = 0;
        QCOMPARE(ShowMaterialText(db, "900", false, [&] { ++busy; }), QString());
        QVERIFY(!QFile::exists(folder.dbPath()));
        folder.addTable("365", {{"甲", "A", 10, 1}, {"乙", "B", 20, 1}});
        QCOMPARE(ShowMaterialText(db, "900", false, [&] { ++busy; }), QString());
        QCOMPARE(ShowMaterialText(db, "366", false, [&] { ++busy; }), QString());
        QCOMPARE(busy, 0);
        QVERIFY(dialogs.calls.isEmpty());
    }

    // The notebook entry: marked sentences of "365" first, then of "900".
    void notebookTextShowsBothMaterials_data()
    {
        QTest::addColumn<Records>("en365");
        QTest::addColumn<Records>("en900");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("busyCalls");
        QTest::newRow("both") << Records{{"甲", "A", 10, 1}, {"乙", "B", 20, 0}}
                              << Records{{"子", "X", 5, 0}, {"丑", "Y", 15, 1}} << "A\r\n甲\r\n\r\nY\r\n丑" << 1;
        // An empty en365 adds no separator before en900's text, and one record in all means no
        // busy call.
        QTest::newRow("only 900") << Records{} << Records{{"子", "X", 5, 1}} << "X\r\n子" << 0;
        QTest::newRow("only 365") << Records{{"甲", "A", 10, 1}} << Records{} << "A\r\n甲" << 0;
        QTest::newRow("none") << Records{{"甲", "A", 10, 0}} << Records{{"子", "X", 5, 0}} << QString() << 1;
    }

    void notebookTextShowsBothMaterials()
    {
        QFETCH(Records, en365);
        QFETCH(Records, en900);
        QFETCH(QString, text);
        QFETCH(int, busyCalls);
        MaterialFolder folder;
        folder.addTable("365", en365);
        folder.addTable("900", en900);
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        int busy = 0;
        QCOMPARE(ShowNotebookText(db, [&] { ++busy; }), text);
        QCOMPARE(busy, busyCalls);
    }
};

QTEST_GUILESS_MAIN(TestMaterialText)
#include "tst_materialtext.moc"
