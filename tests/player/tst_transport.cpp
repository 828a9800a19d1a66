// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The transport controls: image buttons, StepSentence, slider, start-from
// prompt and the notebook buttons.
#include "playerfixture.h"

#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

namespace {
const QString k365 = QStringLiteral("365");
const QString k900 = QStringLiteral("900");
const QString kTen = QStringLiteral("\r\n          ");
const QString kNoFile = QStringLiteral("你并没有打开或者播放文件啊!");
const QString kLast = QStringLiteral("已到最后一句了,我怎么向前进啊?");
const QString kFirst = QStringLiteral("已到第一句了,我怎么往向退啊?");
const QString kBusy = QStringLiteral("请不要频繁按动,否则系统繁忙会出错!");
const QString kChooseFirst = QStringLiteral("请先从右上角的菜单中选择文件的播放范围");
const QString kPrompt = QStringLiteral("请输入从第几句开始播放");
} // namespace

// Each private slot is one Qt Test case built on a fresh Harness; a slot ending in _data fills the
// table that the slot of the same name reads row by row with QFETCH.
class TestTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void play_withoutFile_asksForMaterial();
    void play_afterPause_data();
    void play_afterPause();
    void stop_entersNoFileState();
    void step_data();
    void step();
    void step_whilePausedOrEnded_displayFollows_data();
    void step_whilePausedOrEnded_displayFollows();
    void step_failingSeek_warns();
    void step_notebookAcrossFiles();
    void first_normalAndNotebook();
    void slider_data();
    void slider();
    void prompt_data();
    void prompt();
    void prompt_notebookRowInOtherFile();
    void notebookButtons_markCurrentRow();
    void notebookButtons_emptyList_reportFailure();
};

// Rows are loaded but playingWholeList is never called, so Play has nothing to resume and must
// answer with one critical dialog and no media call.
void TestTransport::play_withoutFile_asksForMaterial()
{
    Harness h;
    h.normalRows(k365, {100, 200});
    h.player.transport(Transport::Play);
    QCOMPARE(h.dialogs.calls.size(), 1);
    const auto &c = h.dialogs.calls.first();
    QCOMPARE(c.text, kChooseFirst);
    // The caption is the application title held by the harness folder.
    QCOMPARE(c.caption, h.folder.app.AppTitle);
    QCOMPARE(c.icon, MsgIcon::Critical);
    QCOMPARE(c.buttons, MsgButtons::Ok);
    QVERIFY(h.component.calls.isEmpty());
}

void TestTransport::play_afterPause_data()
{
    QTest::addColumn<int>("pauseAt");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("held");
    // With Marks 100 to 600, position 50 lies in sentence 1, which runs from 0 to 100, so Play
    // resumes in place with no Seek and held stays at 50.
    QTest::addRow("first sentence resumes") << 50 << QStringList{"Pause", "Play"} << 50;
    // Position 450 lies in sentence 5, from 400 to 500, so Play first seeks back to that
    // sentence's start and held ends at 400.
    QTest::addRow("fifth sentence restarts it") << 450 << QStringList{"Pause", "Seek 400", "Play"} << 400;
}

void TestTransport::play_afterPause()
{
    QFETCH(int, pauseAt);
    QFETCH(QStringList, calls);
    QFETCH(int, held);
    Harness h;
    h.normalRows(k365, {100, 200, 300, 400, 500, 600});
    h.playingWholeList();
    h.component.advance(pauseAt);
    // Clearing here leaves only the calls made by this Pause and Play, not those made while
    // starting playback and advancing.
    h.component.calls.clear();
    h.player.transport(Transport::Pause);
    h.player.transport(Transport::Play);
    QCOMPARE(h.component.calls, calls);
    QCOMPARE(h.component.held, held);
    QCOMPARE(h.component.mode, ScriptedComponent::Mode::Playing);
}

void TestTransport::stop_entersNoFileState()
{
    Harness h;
    h.normalRows(k365, {100, 200, 300});
    h.playingWholeList();
    // busy is set by hand so the check after Stop shows that Stop clears it.
    h.view.busy = true;
    h.player.transport(Transport::Stop);
    QCOMPARE(h.component.calls, QStringList{"Stop"});
    // An empty CurrentFile is the no-file state that the later Play and Previous run into.
    QCOMPARE(h.state().CurrentFile, QString());
    QVERIFY(!h.view.busy);

    h.component.calls.clear();
    h.player.transport(Transport::Play); // Play right after Stop
    QCOMPARE(h.dialogs.messages(), QStringList{kChooseFirst});
    h.player.transport(Transport::Previous); // Previous after Stop
    // Previous after Stop writes its refusal into the view text, prefixed by kTen, rather than
    // opening a dialog.
    QCOMPARE(h.view.text, kTen + kNoFile);
    QVERIFY(h.component.calls.isEmpty());
}

void TestTransport::step_data()
{
    QTest::addColumn<int>("rangeStart");
    QTest::addColumn<int>("rangeEnd");
    QTest::addColumn<int>("currentNumber");
    QTest::addColumn<Transport>("action"); // Next or Previous
    QTest::addColumn<QString>("text");     // the refusal, or empty
    // newNumber and currentNumber count within the range, so number 1 is the row at RangeStart.
    QTest::addColumn<int>("newNumber");
    QTest::addColumn<QString>("seek");
    // Marks 100 ... 800: sentence k begins at (k - 1) * 100.
    QTest::addRow("next from the first") << 1 << 8 << 1 << Transport::Next << "" << 2 << "Seek 100";
    // A refusal keeps the number where it was and issues no Seek.
    QTest::addRow("previous from the first") << 1 << 8 << 1 << Transport::Previous << kFirst << 1 << "";
    QTest::addRow("next from the last") << 1 << 8 << 8 << Transport::Next << kLast << 8 << "";
    QTest::addRow("previous from the last") << 1 << 8 << 8 << Transport::Previous << "" << 7 << "Seek 600";
    // Number 1 is row 1, whose sentence starts at 0, so the Seek goes to 0 rather than to a Mark.
    QTest::addRow("previous from the second") << 1 << 8 << 2 << Transport::Previous << "" << 1 << "Seek 0";
    // Here number 1 is row 3, so Next lands on number 2, row 4, which begins at 300.
    QTest::addRow("next in a range from row 3") << 3 << 6 << 1 << Transport::Next << "" << 2 << "Seek 300";
    // The range holds rows 3 to 6, four sentences, so number 4 is its last and Next is refused
    // even though rows 7 and 8 exist.
    QTest::addRow("next at the end of a range from row 3") << 3 << 6 << 4 << Transport::Next << kLast << 4 << "";
    // Number 3 is row 5; stepping back gives number 2, row 4, which begins at 300.
    QTest::addRow("previous in a range from row 3") << 3 << 6 << 3 << Transport::Previous << "" << 2 << "Seek 300";
}

void TestTransport::step()
{
    QFETCH(int, rangeStart);
    QFETCH(int, rangeEnd);
    QFETCH(int, currentNumber);
    QFETCH(Transport, action);
    QFETCH(QString, text);
    QFETCH(int, newNumber);
    QFETCH(QString, seek);
    Harness h;
    h.normalRows(k365, {100, 200, 300, 400, 500, 600, 700, 800});
    h.playingWholeList();
    // The range and cursor are written straight into the state after playback starts, replacing
    // what playingWholeList left.
    h.state().RangeStart = std::int16_t(rangeStart);
    h.state().RangeEnd = std::int16_t(rangeEnd);
    h.state().CurrentNumber = std::int16_t(currentNumber);
    // A placeholder, so the comparison below proves that the transport rewrote the view.
    h.view.text = QStringLiteral("sentence");
    h.player.transport(action);
    // A step shows the sentence it landed on at once; a refusal says why.
    const int landed = newNumber + rangeStart - 1;
    QCOMPARE(h.view.text,
             text.isEmpty() ? englishOf(k365, landed) + "\r\n\r\n" + chineseOf(k365, landed) : kTen + text);
    QCOMPARE(h.state().CurrentNumber, newNumber);
    QCOMPARE(h.component.calls, seek.isEmpty() ? QStringList() : QStringList{seek});
    // Neither a step nor a refusal opens a dialog.
    QVERIFY(h.dialogs.calls.isEmpty());
    if (!seek.isEmpty()) {
        // Tracking then shows the sentence that was landed on.
        h.component.advance(1);
        // The caption carries the file row, not the in-range number.
        QCOMPARE(h.view.caption, QStringLiteral("第%1句").arg(newNumber + rangeStart - 1));
    }
}

void TestTransport::step_whilePausedOrEnded_displayFollows_data()
{
    QTest::addColumn<bool>("ended"); // the file played to its end, else paused at 250
    QTest::addColumn<Transport>("action");
    QTest::addColumn<int>("row"); // the row shown, then played
    QTest::addColumn<QString>("seek");
    // Position 250 lies in row 3, from 200 to 300, so Next shows row 4, begun at 300, and Previous
    // shows row 2, begun at 100.
    QTest::addRow("paused, next") << false << Transport::Next << 4 << "Seek 300";
    QTest::addRow("paused, previous") << false << Transport::Previous << 2 << "Seek 100";
    // A file played to its end counts as standing on row 8, the last, so Previous shows row 7,
    // which begins at 600.
    QTest::addRow("ended, previous") << true << Transport::Previous << 7 << "Seek 600";
}

void TestTransport::step_whilePausedOrEnded_displayFollows()
{
    QFETCH(bool, ended);
    QFETCH(Transport, action);
    QFETCH(int, row);
    QFETCH(QString, seek);
    Harness h;
    h.normalRows(k365, {100, 200, 300, 400, 500, 600, 700, 800});
    h.playingWholeList();
    // A length of 800 lets the advance of 1000 run past the end, so the component stops without
    // any transport call.
    h.component.length[h.folder.audio(k365)] = 800;
    if (ended) {
        h.component.advance(1000);
        QCOMPARE(h.component.mode, ScriptedComponent::Mode::Stopped);
    } else {
        h.component.advance(250);
        h.player.transport(Transport::Pause);
    }
    h.player.transport(action);
    // No notification follows the seek, yet the display shows where it landed.
    QCOMPARE(h.view.caption, QStringLiteral("第%1句").arg(row));
    QCOMPARE(h.view.text, englishOf(k365, row) + "\r\n\r\n" + chineseOf(k365, row));
    // The slider moves to the shown row as well.
    QCOMPARE(h.view.slider, row);

    // Play plays the sentence shown.
    h.component.calls.clear();
    // Only what Play itself issues is recorded here: a Seek to the shown row's start, then Play.
    h.player.transport(Transport::Play);
    QCOMPARE(h.component.calls, (QStringList{seek, "Play"}));
    h.component.advance(1);
    QCOMPARE(h.view.caption, QStringLiteral("第%1句").arg(row));
    QVERIFY(h.dialogs.calls.isEmpty());
}

void TestTransport::step_failingSeek_warns()
{
    Harness h;
    h.normalRows(k365, {100, 200, 300});
    h.playingWholeList();
    // The next Seek the component receives fails.
    h.component.failSeek = true;
    h.player.transport(Transport::Next);
    QCOMPARE(h.dialogs.calls.size(), 1);
    QCOMPARE(h.dialogs.calls.first().text, kBusy);
    // The busy warning carries no icon, unlike the critical no-file dialog.
    QCOMPARE(h.dialogs.calls.first().icon, MsgIcon::None);
    QCOMPARE(h.dialogs.calls.first().buttons, MsgButtons::Ok);
    QCOMPARE(h.dialogs.calls.first().caption, h.folder.app.AppTitle);
    // The number has moved from 1 to 2 despite the failed seek and is not restored.
    QCOMPARE(h.state().CurrentNumber, 2);
}

void TestTransport::step_notebookAcrossFiles()
{
    Harness h;
    // Each notebook row names its file and then its begin Mark; rows 1 and 2 belong to 365, rows 3
    // and 4 to 900.
    h.notebookRows({{k365, 100, 200}, {k365, 400, 500}, {k900, 0, 50}, {k900, 300, 350}});
    h.playingWholeList();
    h.state().CurrentNumber = 2;
    h.player.transport(Transport::Next); // next: the first 900 row
    // Moving to a row in another file closes the open one, opens that file, seeks to the row's own
    // begin, 0 here, and plays.
    QCOMPARE(h.component.calls, (QStringList{"Close", "Open 900.sec", "Seek 0", "Play"}));
    QCOMPARE(h.state().CurrentFile, h.folder.audio(k900));
    QCOMPARE(h.state().CurrentNumber, 3);
    h.component.calls.clear();
    h.player.transport(Transport::Previous); // previous: back to the second 365 row, from its own begin
    // Going back across files seeks to row 2's begin at 400, not to where row 3 ended.
    QCOMPARE(h.component.calls, (QStringList{"Close", "Open 365.sec", "Seek 400", "Play"}));
    QCOMPARE(h.state().CurrentNumber, 2);
    h.component.calls.clear();
    h.player.transport(Transport::Previous);
    // Row 1 is in the 365 file that is already open, so only a Seek to its begin, 100, is issued.
    QCOMPARE(h.component.calls, QStringList{"Seek 100"});
    h.component.advance(1);
    QCOMPARE(h.view.caption, QStringLiteral("第1句"));
}

void TestTransport::first_normalAndNotebook()
{
    {
        Harness h;
        h.normalRows(k365, {100, 200, 300, 400, 500});
        h.playingWholeList();
        h.state().CurrentNumber = 5;
        h.player.transport(Transport::First);
        // In a normal list First goes to number 1, which starts at 0.
        QCOMPARE(h.component.calls, QStringList{"Seek 0"});
        h.component.advance(1);
        QCOMPARE(h.view.caption, QStringLiteral("第1句"));
    }
    {
        // The notebook: the first row of the open file, from its begin Mark.
        Harness h;
        h.notebookRows({{k365, 100, 200}, {k900, 250, 300}, {k900, 300, 350}});
        h.playingWholeList();
        // Number 3 is the second 900 row.
        h.state().CurrentNumber = 3;
        h.state().CurrentFile = h.folder.audio(k900);
        // The state and the scripted component both name 900 as open, so no Close or Open is
        // expected.
        h.component.openPath = h.state().CurrentFile;
        h.component.calls.clear();
        h.player.transport(Transport::First);
        // First picks the first row of the open file, list row 2 at 250, not list row 1, which is
        // in 365.
        QCOMPARE(h.component.calls, QStringList{"Seek 250"});
        QCOMPARE(h.state().CurrentNumber, 2);
        h.component.advance(1);
        QCOMPARE(h.view.caption, QStringLiteral("第2句"));
    }
}

void TestTransport::slider_data()
{
    QTest::addColumn<int>("rangeStart");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("seek");
    QTest::addColumn<int>("currentNumber");
    QTest::addRow("value 1 from row 1") << 1 << 1 << "Seek 0" << 1;
    // A slider value below 1 is treated as 1.
    QTest::addRow("value 0 from row 1") << 1 << 0 << "Seek 0" << 1;
    QTest::addRow("value 3") << 1 << 3 << "Seek 200" << 3;
    // With the range from row 4, value 2 is row 5, which begins at 400, while CurrentNumber takes
    // the value 2.
    QTest::addRow("range from row 4, value 2") << 4 << 2 << "Seek 400" << 2;
    QTest::addRow("range from row 4, value 1") << 4 << 1 << "Seek 300" << 1;
}

void TestTransport::slider()
{
    QFETCH(int, rangeStart);
    QFETCH(int, value);
    QFETCH(QString, seek);
    QFETCH(int, currentNumber);
    Harness h;
    h.normalRows(k365, {100, 200, 300, 400, 500, 600, 700, 800});
    h.playingWholeList();
    h.state().RangeStart = std::int16_t(rangeStart);
    // Lowering the minimum to 0 lets the value-0 row be set.
    h.view.sliderMin = 0;
    h.view.slider = value;
    h.player.goToSliderSentence();
    QCOMPARE(h.component.calls, QStringList{seek});
    QCOMPARE(h.state().CurrentNumber, currentNumber);
    // Tracking's own writes to the slider run no handling.
    h.component.advance(1);
    // The list still holds only the one Seek after tracking runs.
    QCOMPARE(h.component.calls, QStringList{seek});
}

void TestTransport::prompt_data()
{
    // An empty optional stands for cancelling the prompt.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("caption"); // row shown after one notification; 0: nothing started
    // Answers are file rows: 3 seeks to row 3's begin at 200 although the range starts at row 2.
    QTest::addRow("3") << std::optional<QString>("3") << QStringList{"Seek 200", "Play"} << 3;
    QTest::addRow("1") << std::optional<QString>("1") << QStringList{"Seek 0", "Play"} << 1;
    // Answers below 1, as 0 and -5, fall to row 1.
    QTest::addRow("0") << std::optional<QString>("0") << QStringList{"Seek 0", "Play"} << 1;
    QTest::addRow("-5") << std::optional<QString>("-5") << QStringList{"Seek 0", "Play"} << 1;
    QTest::addRow("last row") << std::optional<QString>("6") << QStringList{"Seek 500", "Play"} << 6;
    // An answer past the last row, not a number, empty, cancelled or too large starts nothing and
    // issues no call.
    QTest::addRow("beyond the list") << std::optional<QString>("7") << QStringList() << 0;
    QTest::addRow("letters") << std::optional<QString>("abc") << QStringList() << 0;
    QTest::addRow("empty") << std::optional<QString>("") << QStringList() << 0;
    QTest::addRow("cancel") << std::optional<QString>() << QStringList() << 0;
    // 70000 is past the list and also beyond std::int16_t, the type of the state's row fields.
    QTest::addRow("70000") << std::optional<QString>("70000") << QStringList() << 0;
}

void TestTransport::prompt()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(QStringList, calls);
    QFETCH(int, caption);
    Harness h;
    h.normalRows(k365, {100, 200, 300, 400, 500, 600});
    h.playingWholeList();
    h.component.advance(450);
    // The component is paused directly, not through the transport, so the prompt meets a paused
    // component.
    h.component.Pause();
    h.component.calls.clear();
    h.state().RangeStart = 2;
    h.state().CurrentNumber = 4; // row 5
    h.dialogs.inputAnswers.push_back(answer);
    h.player.askStartSentence();

    QCOMPARE(h.dialogs.calls.size(), 1);
    const auto &c = h.dialogs.calls.first();
    QCOMPARE(c.kind, ScriptedDialogs::Call::Input);
    QCOMPARE(c.text, kPrompt);
    QCOMPARE(c.caption, h.folder.app.AppTitle);
    // The default answer is the current file row: RangeStart 2 plus CurrentNumber 4 minus 1 gives
    // 5.
    QCOMPARE(c.defaultText, QStringLiteral("5"));
    QCOMPARE(h.component.calls, calls);
    // Starting from a chosen row leaves the range untouched.
    QCOMPARE(h.state().RangeStart, 2);
    if (caption == 0) {
        QCOMPARE(h.component.mode, ScriptedComponent::Mode::Paused);
        return;
    }
    h.component.advance(1);
    QCOMPARE(h.view.caption, QStringLiteral("第%1句").arg(caption));
}

void TestTransport::prompt_notebookRowInOtherFile()
{
    Harness h;
    h.notebookRows({{k365, 100, 200}, {k900, 250, 300}});
    h.playingWholeList();
    // Answer 2 is the notebook's second row, which lives in 900 and begins at 250.
    h.dialogs.inputAnswers.push_back(QStringLiteral("2"));
    h.player.askStartSentence();
    QCOMPARE(h.component.calls, (QStringList{"Close", "Open 900.sec", "Seek 250", "Play"}));
    QCOMPARE(h.state().CurrentNumber, 2);
}

void TestTransport::notebookButtons_markCurrentRow()
{
    Harness h;
    h.folder.addTable(k365, course(k365, 6));
    h.folder.addTable(k900, course(k900, 3));
    h.player.chooseCourse365();
    h.state().RangeStart = 3;
    h.state().CurrentNumber = 2; // row 4
    // Mark turns the in-range number into the file row, 3 + 2 - 1 = 4, and flags that row, found
    // by its Chinese text.
    h.player.transport(Transport::Mark);
    QCOMPARE(h.folder.marked(k365, chineseOf(k365, 4)), std::optional<bool>(true));
    // Row 2, the number read as a row, stays unmarked.
    QCOMPARE(h.folder.marked(k365, chineseOf(k365, 2)), std::optional<bool>(false));
    QVERIFY(h.dialogs.calls.isEmpty());

    // In the notebook list the row's own material is changed.
    h.player.chooseNotebook();
    // The notebook lists only the row marked above.
    QCOMPARE(h.list.count(), 1);
    // Unmark acts on the notebook's current row and clears the flag in the 365 table that row came
    // from.
    h.player.transport(Transport::Unmark);
    QCOMPARE(h.folder.marked(k365, chineseOf(k365, 4)), std::optional<bool>(false));
}

void TestTransport::notebookButtons_emptyList_reportFailure()
{
    Harness h;
    h.folder.addTable(k365, course(k365, 2));
    // No course is chosen, so the list is empty and Mark has no row to act on.
    h.player.transport(Transport::Mark);
    QCOMPARE(h.dialogs.messages(), QStringList{"由于出错没有成功！"});
    QCOMPARE(h.folder.marked(k365, chineseOf(k365, 1)), std::optional<bool>(false));
}

// Runs the cases under a QCoreApplication, so no widgets are created.
QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
