// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The PositionChanged handler and ShowSentenceText.
#include "playerfixture.h"

#include <QFileInfo>
#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

namespace {
// Drives the player's position handler through a scripted playback component and checks which
// sentence row it tracks, what it shows and which component calls it makes. Each test builds a
// Harness, loads normal rows (one end Mark per sentence) or notebook rows (a start and an end per
// row, possibly in different audio files), sets the shared player state, then feeds positions with
// deliver or advance. The tests then compare the view's caption, slider and text box, the state's
// CurrentNumber and the component's recorded calls. ShowSentenceText and textChoiceChanged are
// checked for how the English and Chinese check boxes fill the text box.
const QString k365 = QStringLiteral("365");
const QString k900 = QStringLiteral("900");

// Expected text-box content for row k of a course with both check boxes on: English, a blank line
// made of two CRLF pairs, then Chinese.
QString both(const QString &code, int k)
{
    return englishOf(code, k) + QStringLiteral("\r\n\r\n") + chineseOf(code, k);
}
} // namespace

class TestPositionTracking : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalWalk_data();
    void normalWalk();
    void missingMarks_areEmptySentences();
    void endLimit_data();
    void endLimit();
    void showSentenceText_data();
    void showSentenceText();
    void showSentenceText_currentCountsFromRangeStart();
    void neitherBox_textEmptyWhileCaptionFollows();
    void notebook_rowEndSeeksNextRow();
    void notebook_changesFileForOtherMaterial();
    void notebook_endOfLastRowEndsPlayback();
    void notebook_rowWithoutEndMarkIsSkipped();
    void notebook_followsJumpWithinOpenFile();
    void notebook_playsAcrossFilesWithNotificationsInsideSeek();
};

// rangeStart and currentNumber are the state before the position arrives; row is the list row
// expected afterwards, and CurrentNumber must become row - rangeStart + 1.
void TestPositionTracking::normalWalk_data()
{
    QTest::addColumn<int>("rangeStart");
    QTest::addColumn<int>("currentNumber");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("row");
    // Marks: 100 200 300 400 500 600 700 800.
    QTest::addRow("on Mark keeps the row") << 1 << 2 << 200 << 2;
    QTest::addRow("Mark + 1 moves on") << 1 << 2 << 201 << 3;
    // 450 lies past Marks 100 to 400, so from row 1 the handler reaches row 5 in a single
    // delivery.
    QTest::addRow("several boundaries at once") << 1 << 1 << 450 << 5;
    QTest::addRow("past the last Mark stays at the last row") << 1 << 1 << 9000 << 8;
    QTest::addRow("seek to 0 goes back to row 1") << 1 << 5 << 0 << 1;
    QTest::addRow("on the start keeps the row") << 1 << 3 << 200 << 3;
    // Row 3 begins right after Mark 200, so 199 lies within row 2 (101..200) and the tracker walks
    // back.
    QTest::addRow("just before the start goes back") << 1 << 3 << 199 << 2;
    // With RangeStart 5 and CurrentNumber 3 the current row is 7 (5 + 3 - 1); 650 falls in
    // 601..700, still row 7, so the slider shows 3.
    QTest::addRow("range from 5, third sentence") << 5 << 3 << 650 << 7;
    // Position 150 is row 2, before RangeStart 3, so CurrentNumber becomes 0 (2 - 3 + 1); the
    // widened slider range lets it be shown.
    QTest::addRow("before the range's first sentence") << 3 << 1 << 150 << 2;
    // From resumed row 7, position 0 goes back to row 1, giving CurrentNumber 1 - 6 + 1 = -4.
    QTest::addRow("first button in a resumed range") << 6 << 2 << 0 << 1;
}

void TestPositionTracking::normalWalk()
{
    QFETCH(int, rangeStart);
    QFETCH(int, currentNumber);
    QFETCH(int, position);
    QFETCH(int, row);
    Harness h;
    h.normalRows(k365, {100, 200, 300, 400, 500, 600, 700, 800});
    h.playingWholeList();
    h.state().RangeStart = std::int16_t(rangeStart);
    h.state().CurrentNumber = std::int16_t(currentNumber);
    h.view.sliderMin = -100; // let the slider show any number
    h.view.sliderMax = 100;
    h.component.deliver(position);
    QCOMPARE(h.state().currentRow(), row);
    QCOMPARE(h.state().CurrentNumber, row - rangeStart + 1);
    QCOMPARE(h.view.caption, QStringLiteral("第%1句").arg(row));
    QCOMPARE(h.view.slider, row - rangeStart + 1);
    QCOMPARE(h.view.text, both(k365, row));
    // In normal mode tracking only updates state and view; no Seek, Play or Pause reaches the
    // component.
    QVERIFY(h.component.calls.isEmpty());
}

void TestPositionTracking::missingMarks_areEmptySentences()
{
    Harness h;
    // Rows 2 and 4 have no Mark.
    h.normalRows(k365, {100, std::nullopt, 300, std::nullopt});
    h.playingWholeList();
    h.component.deliver(50);
    QCOMPARE(h.view.caption, QStringLiteral("第1句"));
    h.component.deliver(150); // row 2 has no end of its own: it ends where row 1 does
    QCOMPARE(h.view.caption, QStringLiteral("第3句"));
    h.component.deliver(20);
    QCOMPARE(h.view.caption, QStringLiteral("第1句"));
    // Row 4 has no Mark but is the last row, so a position past 300 settles there.
    h.component.deliver(350);
    QCOMPARE(h.view.caption, QStringLiteral("第4句"));
}

void TestPositionTracking::endLimit_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("pauses");
    // EndLimit is inclusive: a position equal to it keeps playing and tracking moves on, while one
    // unit past it pauses.
    QTest::addRow("on the limit plays on") << 300 << false;
    QTest::addRow("one past pauses") << 301 << true;
}

void TestPositionTracking::endLimit()
{
    QFETCH(int, position);
    QFETCH(bool, pauses);
    Harness h;
    h.normalRows(k365, {100, 200, 300, 400});
    h.playingWholeList();
    h.state().CurrentNumber = 3;
    h.state().EndLimit = 300;
    h.view.caption = QStringLiteral("before");
    h.view.busy = true;
    h.component.deliver(position);
    // When it pauses the handler does not track: the caption keeps its old value, busy is cleared
    // and EndLimit is left for the end of playback.
    if (pauses) {
        QCOMPARE(h.component.calls, QStringList{"Pause"});
        QVERIFY(!h.view.busy);
        QCOMPARE(h.view.caption, QStringLiteral("before"));
        QCOMPARE(h.state().EndLimit, 300); // the limit stays until the end of playback
    } else {
        QVERIFY(h.component.calls.isEmpty());
        QCOMPARE(h.view.caption, QStringLiteral("第3句"));
    }
}

void TestPositionTracking::showSentenceText_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<bool>("rowHasEnglish");
    QTest::addColumn<QString>("expected");
    // rowHasEnglish false leaves row 1's English field empty; the English part and its separator
    // are then dropped even with the English box on.
    QTest::addRow("both") << true << true << true << "E\r\n\r\nC";
    QTest::addRow("English only") << true << false << true << "E";
    QTest::addRow("Chinese only") << false << true << true << "C";
    QTest::addRow("neither") << false << false << true << "";
    QTest::addRow("both, no English text") << true << true << false << "C";
    QTest::addRow("English only, no English text") << true << false << false << "";
}

void TestPositionTracking::showSentenceText()
{
    QFETCH(bool, english);
    QFETCH(bool, chinese);
    QFETCH(bool, rowHasEnglish);
    QFETCH(QString, expected);
    Harness h;
    SentenceRow row{
        QStringLiteral("1"), QStringLiteral("C"), rowHasEnglish ? QStringLiteral("E") : QString(), k365, 100,
        std::nullopt};
    h.list.append(row);
    h.list.append(
        SentenceRow{QStringLiteral("2"), QStringLiteral("C2"), QStringLiteral("E2"), k365, 200, std::nullopt});
    h.view.english = english;
    h.view.chinese = chinese;
    h.view.text = QStringLiteral("old");
    h.state().RangeStart = 1;
    h.state().CurrentNumber = 1;
    // With RangeStart 1 and CurrentNumber 1 the argument 1 shows row 1.
    h.player.ShowSentenceText(1);
    QCOMPARE(h.view.text, expected);
    // n <= 1 stands for the current sentence; the check boxes refill the box
    // with it at once.
    h.state().CurrentNumber = 2;
    h.view.english = true;
    h.view.chinese = true;
    h.player.ShowSentenceText(1);
    QCOMPARE(h.view.text, QStringLiteral("E2\r\n\r\nC2"));
    h.view.english = false;
    // textChoiceChanged redraws the current sentence, row 2, with the new box choice.
    h.player.textChoiceChanged();
    QCOMPARE(h.view.text, QStringLiteral("C2"));
}

// With RangeStart 3 and CurrentNumber 2 the current sentence is list row 4 (3 + 2 - 1); an
// argument above 1 names a list row directly, so ShowSentenceText(5) shows row 5, not row 7.
void TestPositionTracking::showSentenceText_currentCountsFromRangeStart()
{
    Harness h;
    h.normalRows(k365, {100, 200, 300, 400, 500});
    h.state().RangeStart = 3;
    h.state().CurrentNumber = 2;
    h.player.textChoiceChanged();
    QCOMPARE(h.view.text, both(k365, 4));
    h.player.ShowSentenceText(5);
    QCOMPARE(h.view.text, both(k365, 5));
    h.player.ShowSentenceText(9); // no such row: the box is emptied
    QCOMPARE(h.view.text, QString());
}

void TestPositionTracking::neitherBox_textEmptyWhileCaptionFollows()
{
    Harness h;
    h.normalRows(k365, {100, 200, 300});
    h.playingWholeList();
    h.view.english = false;
    h.view.chinese = false;
    // 250 lies in row 3; with both boxes off the text stays empty, yet caption and slider still
    // follow the row.
    h.component.deliver(250);
    QCOMPARE(h.view.text, QString());
    QCOMPARE(h.view.caption, QStringLiteral("第3句"));
    QCOMPARE(h.view.slider, 3);
}

// Notebook rows used below: 365 (100-200), 365 (400-500), 900 (0-50), 900 (300-350).
static void fourNotebookRows(Harness &h)
{
    // Each row ends at its own end, not at a shared Mark; rows 3 and 4 are in the 900 file, so
    // going from row 2 to row 3 needs a file change.
    h.notebookRows({{k365, 100, 200}, {k365, 400, 500}, {k900, 0, 50}, {k900, 300, 350}});
    h.state().MaterialIndex = kMaterialNotebook;
    h.playingWholeList();
}

void TestPositionTracking::notebook_rowEndSeeksNextRow()
{
    Harness h;
    fourNotebookRows(h);
    // 199 is still inside row 1; reaching its end 200 makes the handler seek to row 2's start 400
    // and play.
    h.component.deliver(199);
    QVERIFY(h.component.calls.isEmpty());
    QCOMPARE(h.view.caption, QStringLiteral("第1句"));
    h.component.deliver(200);
    QCOMPARE(h.component.calls, (QStringList{"Seek 400", "Play"}));
    QCOMPARE(h.state().CurrentNumber, 2);
    QCOMPARE(h.view.caption, QStringLiteral("第2句"));
    QCOMPARE(h.view.text, both(k365, 2));
}

void TestPositionTracking::notebook_changesFileForOtherMaterial()
{
    Harness h;
    fourNotebookRows(h);
    h.state().CurrentNumber = 2;
    // Row 2 ends at 500 and row 3 is in 900's audio, so the handler closes the file, opens
    // 900.sec, seeks to row 3's start 0 and plays; CurrentFile follows.
    h.component.deliver(500);
    QCOMPARE(h.component.calls, (QStringList{"Close", "Open 900.sec", "Seek 0", "Play"}));
    QCOMPARE(h.state().CurrentFile, h.folder.audio(k900));
    QCOMPARE(h.state().CurrentNumber, 3);
    QCOMPARE(h.view.caption, QStringLiteral("第3句"));
}

void TestPositionTracking::notebook_endOfLastRowEndsPlayback()
{
    Harness h;
    fourNotebookRows(h);
    h.state().CurrentNumber = 4;
    h.state().CurrentFile = h.folder.audio(k900);
    h.component.openPath = h.folder.audio(k900);
    // ResumeSlots[2] is the notebook's slot; reaching the last row's end 350 stops playback and
    // clears it.
    h.state().ResumeSlots[2] = 3;
    h.component.deliver(349);
    QVERIFY(h.component.calls.isEmpty());
    h.component.deliver(350);
    QCOMPARE(h.component.calls, QStringList{"Stop"});
    QCOMPARE(h.state().ResumeSlots[2], 0); // ran to the end: nothing to resume
}

void TestPositionTracking::notebook_rowWithoutEndMarkIsSkipped()
{
    Harness h;
    // Row 2 has no end, so at row 1's end the handler passes over it and seeks to row 3's start
    // 400.
    h.notebookRows({{k365, 100, 200}, {k365, 200, std::nullopt}, {k365, 400, 500}});
    h.playingWholeList();
    h.component.deliver(200);
    QCOMPARE(h.component.calls, (QStringList{"Seek 400", "Play"}));
    QCOMPARE(h.view.caption, QStringLiteral("第3句"));
}

void TestPositionTracking::notebook_followsJumpWithinOpenFile()
{
    Harness h;
    fourNotebookRows(h);
    h.state().CurrentNumber = 2;
    // A position before the current row, inside row 1's span.
    h.component.deliver(150);
    QCOMPARE(h.state().CurrentNumber, 1);
    QCOMPARE(h.view.caption, QStringLiteral("第1句"));
    // Within the open file a jump back only retargets CurrentNumber; no seek is issued.
    QVERIFY(h.component.calls.isEmpty());
}

void TestPositionTracking::notebook_playsAcrossFilesWithNotificationsInsideSeek()
{
    Harness h;
    fourNotebookRows(h);
    // With notifyInsideSeek set, positions are delivered while Seek calls are still running; the
    // walk must still show each row once, in order.
    h.component.notifyInsideSeek = true;
    // Both files are longer than their last row's end, so only the row ends can stop playback.
    h.component.length[h.folder.audio(k365)] = 600;
    h.component.length[h.folder.audio(k900)] = 400;
    // Start at row 1's start 100, then drop that setup call from the record.
    h.component.Seek(100);
    h.component.calls.clear();

    // Play on and note which rows were shown at which positions.
    QStringList heard;
    // Advance one unit at a time, at most 2000 steps, until the component leaves Playing; each
    // change of file base name or caption is recorded once.
    for (int n = 0; n < 2000 && h.component.mode == ScriptedComponent::Mode::Playing; ++n) {
        h.component.advance(1);
        const QString entry = QFileInfo(h.component.openPath).baseName() + QLatin1Char(':') + h.view.caption;
        if (heard.isEmpty() || heard.last() != entry)
            heard << entry;
    }
    QCOMPARE(heard, (QStringList{"365:第1句", "365:第2句", "900:第3句", "900:第4句"}));
    QCOMPARE(h.component.held, 0); // stopped at 350, not played on to the file's end
    // Exactly one Stop, issued at the last row's end.
    QCOMPARE(h.component.calls.count(QStringLiteral("Stop")), 1);
    QCOMPARE(h.component.mode, ScriptedComponent::Mode::Stopped);
}

QTEST_GUILESS_MAIN(TestPositionTracking)
#include "tst_positiontracking.moc"
