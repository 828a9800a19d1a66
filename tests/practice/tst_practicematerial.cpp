// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The materials the practice window offers, read from a sentence database
// through the sentence list's loader: spans as the player plays them, the
// notebook across both courses, and search.
#include "materialfixture.h"
#include "practice/practicematerial.h"

#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// Formats each sentence as course:row start-end, with " *" when it is marked. For example, course
// 900, row 2, 120 to 300, marked gives "900:2 120-300 *". One QCOMPARE then checks order, spans
// and marks together.
QStringList spans(const PracticeMaterial &m)
{
    QStringList out;
    for (const PracticeSentence &s : m.sentences)
        out << QStringLiteral("%1:%2 %3-%4%5")
                   .arg(s.course)
                   .arg(s.row)
                   .arg(s.start)
                   .arg(s.end)
                   .arg(s.marked ? " *" : "");
    return out;
}

} // namespace

class TestPracticeMaterial : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsBothCoursesAndTheNotebook()
    {
        MaterialFolder folder;
        // Each table row gives Chinese, English, an end time and a mark flag. The expected spans
        // show that each start is the previous row's end, and the first starts at 0.
        folder.addTable(QStringLiteral("900"),
                        {{"你好", "Hello.", 120, 0},
                         {"谢谢", "Thank you.", 300, 1},
                         {"坏的", "Broken end.", "x", 1}, // unreadable end: carried, nothing to hear
                         {"再见", "Goodbye.", 520, 0},
                         {"谢谢", "Thanks again.", 700, 1}}); // same Chinese, marked itself
        folder.addTable(QStringLiteral("365"), {{"早", "Morning.", 90, 1}, {"晚", "Evening.", 250, 0}});

        // The result holds three materials in order: the 900 course, the 365 course, then the
        // notebook built from both.
        const QVector<PracticeMaterial> all = loadBuiltInMaterials(folder.app);
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].key, QStringLiteral("900"));
        QCOMPARE(all[0].title, QStringLiteral("英语900句"));
        QCOMPARE(spans(all[0]),
                 (QStringList{"900:1 0-120", "900:2 120-300 *", "900:3 300-300", "900:4 300-520", "900:5 520-700 *"}));
        QCOMPARE(all[0].sentences[1].audioPath, folder.app.file(u"source/900.sec"));
        QCOMPARE(all[0].sentences[3].english, QStringLiteral("Goodbye."));
        QCOMPARE(all[0].sentences[3].chinese, QStringLiteral("再见"));
        QCOMPARE(spans(all[1]), (QStringList{"365:1 0-90 *", "365:2 90-250"}));
        QCOMPARE(all[2].key, kNotebookKey);
        QCOMPARE(all[2].title, QStringLiteral("生句本"));
        // 每日一句 first; the unreadable row has nothing to play and stays out.
        QCOMPARE(spans(all[2]), (QStringList{"365:1 0-90 *", "900:2 120-300 *", "900:5 520-700 *"}));
        QCOMPARE(all[2].sentences[0].audioPath, folder.app.file(u"source/365.sec"));
    }

    // The notebook holds the marks of every course, the imported ones after
    // the two built-in courses.
    void theNotebookHoldsImportedMarks()
    {
        MaterialFolder folder;
        folder.addTable(QStringLiteral("900"), {{"你好", "Hello.", 120, 1}});
        folder.addTable(QStringLiteral("365"), {{"早", "Morning.", 90, 1}});
        QVector<PracticeMaterial> all = loadBuiltInMaterials(folder.app);
        const QString key = QStringLiteral("import:4");
        PracticeMaterial mine{key, QStringLiteral("我的录音"), {}};
        // Builds three imported rows at 0-100, 100-200 and 200-300, with row 2 unmarked.
        for (int row = 1; row <= 3; ++row) {
            PracticeSentence s;
            s.course = key;
            s.row = row;
            s.start = (row - 1) * 100;
            s.end = row * 100;
            s.marked = row != 2;
            mine.sentences.push_back(s);
        }
        all.push_back(mine);
        // The notebook at index 2 is rebuilt in place from every material, including the one
        // appended after it.
        refreshNotebook(all);
        QCOMPARE(spans(all[2]),
                 (QStringList{"365:1 0-90 *", "900:1 0-120 *", "import:4:1 0-100 *", "import:4:3 200-300 *"}));
    }

    // The usage note of each record reaches its sentence, also where two
    // records share a Chinese text.
    void notesReachTheirSentences()
    {
        MaterialFolder folder;
        folder.addTable(
            QStringLiteral("900"),
            {{"谢谢", "Thank you.", 300, 0}, {"再见", "Goodbye.", 520, 0}, {"谢谢", "Thanks again.", 700, 0}});
        {
            Connection c(folder.dbPath());
            // The note goes only on the second 谢谢 record. It must reach that sentence alone, not
            // every sentence with the same Chinese.
            QVERIFY(c.exec(QStringLiteral("UPDATE en900 SET note = '更随意' WHERE english = 'Thanks again.'")));
        }
        const QVector<PracticeMaterial> all = loadBuiltInMaterials(folder.app);
        QCOMPARE(all[0].sentences.size(), 3);
        QVERIFY(all[0].sentences[0].note.isEmpty());
        QVERIFY(all[0].sentences[1].note.isEmpty());
        QCOMPARE(all[0].sentences[2].note, QStringLiteral("更随意"));
    }

    void aMissingTableGivesAnEmptyCourse()
    {
        MaterialFolder folder;
        // There is no 900 table, yet the course still takes index 0 with no sentences, so the
        // notebook stays at index 2.
        folder.addTable(QStringLiteral("365"), {{"早", "Morning.", 90, 1}});
        const QVector<PracticeMaterial> all = loadBuiltInMaterials(folder.app);
        QVERIFY(all[0].sentences.isEmpty());
        QCOMPARE(all[1].sentences.size(), 1);
        QCOMPARE(all[2].sentences.size(), 1);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<int>>("found");
        // Values are indices into the three sentences built in search(). An empty query returns
        // every one of them.
        QTest::newRow("empty is everything") << "" << QVector<int>{0, 1, 2};
        // "THANK" matches "Thank you." and "Many thanks.": the match ignores case and may start
        // inside a word.
        QTest::newRow("English, any case, inside a word") << "THANK" << QVector<int>{1, 2};
        QTest::newRow("Chinese, part of the text") << "谢" << QVector<int>{1};
        QTest::newRow("nothing") << "zebra" << QVector<int>{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QVector<int>, found);
        PracticeMaterial m{QStringLiteral("900"), QStringLiteral("t"), {}};
        m.sentences << PracticeSentence{"900", 1, {}, 0, 1, "Hello.", "你好", false, {}}
                    << PracticeSentence{"900", 2, {}, 1, 2, "Thank you.", "谢谢你", false, {}}
                    << PracticeSentence{"900", 3, {}, 2, 3, "Many thanks.", "多谢", false, {}};
        // Row 3's Chinese is replaced so that only row 2 contains 谢, which gives the Chinese
        // search case exactly one hit.
        m.sentences[2].chinese = QStringLiteral("非常感激");
        QCOMPARE(searchSentences(m, text), found);
    }
};

QTEST_GUILESS_MAIN(TestPracticeMaterial)
#include "tst_practicematerial.moc"
