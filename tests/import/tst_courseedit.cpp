// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Mending an imported course: boundaries stay between their neighbours,
// split and merge keep time and text together, flagged sentences come first.

#include "import/courseedit.h"

#include <QTest>

using namespace orvalen::import;

namespace {

// Three touching sentences over 0..300, then one not found at 300, then
// audio left over to 400 of 420 units.
CourseEdit sample()
{
    // Fields run row, start, end, English, Chinese, marked, flag and, in the first row only, 11 as
    // the id the split test reads back; 420 is the audio length that bounds the last boundary. Row
    // 3 is the only marked row, rows 2, 4 and 5 carry flags, and row 5 has no English.
    return CourseEdit({{1, 0, 100, "Good morning to you.", "早上好。", false, "", 11},
                       {2, 100, 200, "How are you?", "", false, "speech at the boundary"},
                       {3, 200, 300, "Fine.", "", true, ""},
                       {4, 300, 300, "Not heard.", "", false, "sentence not found"},
                       {5, 300, 400, "", "", false, "audio left over"}},
                      420);
}

// Renders each sentence as "start-end english" and joins them with '|', so a whole course compares
// as one string; a row without English, like the left-over audio, ends in a bare space.
QString spans(const CourseEdit &edit)
{
    QStringList parts;
    for (const LibrarySentence &s : edit.sentences())
        parts << QStringLiteral("%1-%2 %3").arg(s.start).arg(s.end).arg(s.english);
    return parts.join(u'|');
}

} // namespace

class TestCourseEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void boundaries_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("after");
        // Rows that must be refused expect the untouched sample, which shows that a refused move
        // changes nothing.
        const QString unchanged = spans(sample());
        // Row 0's end goes from 100 to 101 and row 1's start follows to 101, so the two still
        // touch and no audio falls between them.
        QTest::addRow("nudged, neighbour follows")
            << 0 << qint64(101) << true
            << "0-101 Good morning to you.|101-200 How are you?|200-300 Fine.|300-300 Not heard.|300-400 ";
        // Moving row 0's end to 0 would leave the row no length.
        QTest::addRow("onto its own start") << 0 << qint64(0) << false << unchanged;
        // Moving row 1's end to 300 would shrink row 2, 200-300, to nothing, so a boundary must
        // stop short of its neighbour's far end.
        QTest::addRow("onto the next one's end") << 1 << qint64(300) << false << unchanged;
        // The last row may reach 420, the audio length given to the constructor, but go no
        // further.
        QTest::addRow("last one to the end of the audio")
            << 4 << qint64(420) << true
            << "0-100 Good morning to you.|100-200 How are you?|200-300 Fine.|300-300 Not heard.|300-420 ";
        QTest::addRow("past the end of the audio") << 4 << qint64(421) << false << unchanged;
        QTest::addRow("no such row") << 7 << qint64(50) << false << unchanged;
    }

    void boundaries()
    {
        QFETCH(int, row);
        QFETCH(qint64, position);
        QFETCH(bool, done);
        QFETCH(QString, after);
        CourseEdit edit = sample();
        // moveBoundary takes a row and the new position of its end; both its answer and the spans
        // afterwards are checked.
        QCOMPARE(edit.moveBoundary(row, position), done);
        QCOMPARE(spans(edit), after);
    }

    void splitAndMerge()
    {
        CourseEdit edit = sample();
        QVERIFY(!edit.split(0, 100)); // at its own end
        // Splitting row 0 at 45 divides its English at a word into the two halves checked below;
        // its Chinese is divided too, and the concatenation check shows no character is lost.
        QVERIFY(edit.split(0, 45));
        QCOMPARE(edit.sentences()[0].english, QStringLiteral("Good morning"));
        QCOMPARE(edit.sentences()[1].english, QStringLiteral("to you."));
        QCOMPARE(edit.sentences()[1].start, 45);
        QCOMPARE(edit.sentences()[0].chinese + edit.sentences()[1].chinese, QStringLiteral("早上好。"));
        // The first part stays the sentence the learner's takes belong to; the
        // second is new, numbered when stored.
        QCOMPARE(edit.sentences()[0].id, 11);
        QCOMPARE(edit.sentences()[1].id, 0);
        // Merging rows 0 and 1 gives the sample back, times and text alike, so a split followed by
        // a merge loses nothing.
        QVERIFY(edit.merge(0));
        QCOMPARE(spans(edit), spans(sample()));
        // After that merge, index 2 is the marked "Fine." and index 3 is the zero-length "Not
        // heard.".
        QVERIFY(edit.merge(2)); // a marked sentence keeps its mark when merged
        QVERIFY(edit.sentences()[2].marked);
        // The last row has nothing after it to merge with.
        QVERIFY(!edit.merge(edit.count() - 1));
        // After the split and the merges, stored row numbers run 1, 2, 3 … in order, with no gaps
        // where rows were merged away.
        const auto rows = edit.forStore();
        for (size_t i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i].row, int(i) + 1);
    }

    // The merged row's reason is what still holds of the row it became.
    void mergedReason_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("reason");
        // A row: "start-end english|flag".
        QTest::addRow("the boundary between them is gone") << "0-100 One.|speech at the boundary"
                                                           << "100-200 Two.|speech at the boundary"
                                                           << "";
        QTest::addRow("a weak match joined with its neighbour") << "0-100 One.|words heard match the text poorly"
                                                                << "100-200 Two.|"
                                                                << "";
        // The second row spans 100-100, but the merge gives it 0-200 of audio, so "sentence not
        // found" no longer holds.
        QTest::addRow("a sentence not found given its neighbour's audio") << "0-100 One.|"
                                                                          << "100-100 Two.|sentence not found"
                                                                          << "";
        // Both spans are 100-100, so the merged row still has no audio and keeps the flag.
        QTest::addRow("still no audio") << "100-100 One.|sentence not found"
                                        << "100-100 Two.|sentence not found"
                                        << "sentence not found";
        QTest::addRow("still past the audio") << "100-100 One.|text left over"
                                              << "100-100 Two.|text left over"
                                              << "text left over";
        QTest::addRow("audio left over taken into a sentence") << "0-100 One.|"
                                                               << "100-200 |audio left over"
                                                               << "";
        QTest::addRow("still without text") << "0-100 |audio left over"
                                            << "100-200 |audio left over"
                                            << "audio left over";
    }

    void mergedReason()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, reason);
        // Parses "start-end english|flag": "100-200 |audio left over" gives start 100, end 200,
        // empty English and that flag; Chinese is empty and the row is unmarked.
        const auto row = [](int number, const QString &text) {
            const QString span = text.section(u' ', 0, 0);
            const QString rest = text.section(u' ', 1);
            return LibrarySentence{number,
                                   span.section(u'-', 0, 0).toLongLong(),
                                   span.section(u'-', 1).toLongLong(),
                                   rest.section(u'|', 0, 0),
                                   {},
                                   false,
                                   rest.section(u'|', 1)};
        };
        CourseEdit edit({row(1, first), row(2, second)}, 300);
        QVERIFY(edit.merge(0));
        QCOMPARE(edit.sentences()[0].flag, reason);
    }

    // Audio left over is stored only once the learner gave it a text.
    void leftOverAudioIsKeptOnlyWithText()
    {
        CourseEdit edit = sample();
        // Of the five sample rows only the left-over audio lacks English, so four are stored, and
        // the zero-length "Not heard." is still among them.
        QCOMPARE(edit.forStore().size(), size_t(4));
        QCOMPARE(edit.forStore().back().english, QStringLiteral("Not heard."));
        QVERIFY(edit.setTexts(4, QStringLiteral("An extra sentence."), QString()));
        const auto rows = edit.forStore();
        QCOMPARE(rows.size(), size_t(5));
        QCOMPARE(rows[4].row, 5);
        QCOMPARE(rows[4].start, 300);
    }

    void flaggedFirst()
    {
        // Indices 1, 3 and 4 carry flags and come first in row order, then 0 and 2 follow; row 2's
        // mark does not move it forward.
        const std::vector<int> expected{1, 3, 4, 0, 2};
        QCOMPARE(sample().reviewOrder(), expected);
    }
};

QTEST_GUILESS_MAIN(TestCourseEdit)
#include "tst_courseedit.moc"
