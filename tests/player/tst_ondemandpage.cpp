// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The on-demand page: opening it, the material choice, single-sentence play,
// the range play with its checks, and the page's buttons.
#include "playerfixture.h"

#include "material/materialtext.h"

#include <QFileInfo>
#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

namespace {
const QString k365 = QStringLiteral("365");
const QString k900 = QStringLiteral("900");
// Texts the range checks must produce exactly. A message is built as the negative-start text if
// that check fails, then kCrLf plus kBeyond if the range passes the row count, then kCrLf plus
// kOrder if start exceeds end. So start 50 with end 7 gives kCrLf + kBeyond + kCrLf + kOrder.
const QString kNoRange = QStringLiteral("未指定播放范围，程序将直接返回! 确定吗? ");
const QString kNoMaterial = QStringLiteral("请选择播放的内容！");
const QString kNegative = QStringLiteral("播放句子的序号不能为负");
const QString kBeyond = QStringLiteral("播放句子的序号不能超过总的记录数");
const QString kOrder = QStringLiteral("开始序号不能大于结束序号");
// The critical box every failed single-sentence click expects, whatever the cause.
const QString kSystemError = QStringLiteral("系统出现错误, 请检查文件是否存在!");
const QString kCrLf = QStringLiteral("\r\n");

// A program folder with both courses: 365 has 6 sentences (2 and 5 marked),
// 900 has 4 (1 marked). The page is open.
void coursesOnPage(Harness &h)
{
    h.folder.addTable(k365, course(k365, 6, {2, 5}));
    h.folder.addTable(k900, course(k900, 4, {1}));
    h.player.openOnDemandPage();
    // Drops the calls made during setup, so each test compares only the calls its own steps cause.
    h.component.calls.clear();
}

void choose(Harness &h, const QString &entry)
{
    // Sets the combo text first, because the handler reads the choice from the view.
    h.view.combo = entry;
    h.player.onDemandMaterialChosen();
}
} // namespace

class TestOnDemandPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void open_stopsAndShowsPage();
    void comboEntries();
    void choice_data();
    void choice();
    void choice_afterMenuMaterial_booksToChosenMaterial();
    void choice_emptyNotebook_saysSo();
    void click_playsOneSentenceAndPauses_data();
    void click_playsOneSentenceAndPauses();
    void click_notebookLastRowOfFirstFile_staysInItsFile();
    void click_failures_data();
    void click_failures();
    void buttons_data();
    void buttons();
    void rangeChecks_data();
    void rangeChecks();
    void range_playsExactlyItsSentences_data();
    void range_playsExactlyItsSentences();
    void range_notebookAcrossFiles_pausesAtItsLastRow();
};

void TestOnDemandPage::open_stopsAndShowsPage()
{
    Harness h;
    h.folder.addTable(k365, course(k365, 4));
    h.player.chooseCourse365();
    // The course starts at 0, so 150 units later playback is inside sentence 2 (100 to 200).
    // Opening the page books that sentence into the first resume slot, as checked below.
    h.component.advance(150);
    // Set beforehand so that the check below shows that opening the page clears it.
    h.view.busy = true;
    h.component.calls.clear();
    h.player.openOnDemandPage();
    QCOMPARE(h.component.calls, QStringList{"Stop"});
    QCOMPARE(h.view.page, PlayerPage::Setup);
    QVERIFY(!h.view.busy);
    QCOMPARE(h.list.count(), 4);
    QCOMPARE(h.state().ResumeSlots[0], 2);
}

void TestOnDemandPage::comboEntries()
{
    // Order of the combo: the notebook, then the 365 course, then the 900 course, as choice_data
    // maps them.
    QCOMPARE(SentencePlayer::comboEntries(), (QStringList{"生 句 本", "每日英语", "英语九百句"}));
    QCOMPARE(SentencePlayer::comboPrompt(), QStringLiteral("选择播放的内容"));
}

void TestOnDemandPage::choice_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("chinese"); // the rows, in order
    QTest::addColumn<bool>("notebook");
    QTest::addColumn<int>("materialIndex");
    // Each row gives the combo text, the Chinese of the expected rows in list order, whether the
    // list is in notebook mode, and the material index that should be booked.
    QTest::addRow("英语九百句") << "英语九百句"
                                << QStringList{chineseOf(k900, 1), chineseOf(k900, 2), chineseOf(k900, 3),
                                               chineseOf(k900, 4)}
                                << false << int(kMaterial900);
    QTest::addRow("每日英语") << "每日英语" << QStringList{chineseOf(k365, 1), chineseOf(k365, 2), chineseOf(k365, 3),
                                                           chineseOf(k365, 4), chineseOf(k365, 5), chineseOf(k365, 6)}
                              << false << int(kMaterial365);
    // The notebook lists the marked sentences of both courses in file order: 365 sentences 2 and
    // 5, then 900 sentence 1.
    QTest::addRow("生 句 本") << "生 句 本" << QStringList{chineseOf(k365, 2), chineseOf(k365, 5), chineseOf(k900, 1)}
                              << true << int(kMaterialNotebook);
    // The prompt is no material, so the list empties and the index stays at the 365 course chosen
    // beforehand.
    QTest::addRow("no entry") << "选择播放的内容" << QStringList() << false << int(kMaterial365);
}

void TestOnDemandPage::choice()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, chinese);
    QFETCH(bool, notebook);
    QFETCH(int, materialIndex);
    Harness h;
    coursesOnPage(h);
    // Leaves a file open, so the choice must Close it; the expected calls are that Close and
    // nothing else.
    h.player.chooseCourse365(); // a list and a playing file before the choice
    h.player.openOnDemandPage();
    h.component.calls.clear();
    h.view.busy = true;
    choose(h, entry);

    QStringList rows;
    // Rows are numbered from 1, and each number text must equal its position, notebook rows
    // included.
    for (int k = 1; k <= h.list.count(); ++k) {
        rows << h.list.row(k)->chinese;
        QCOMPARE(h.list.row(k)->number, QString::number(k));
    }
    QCOMPARE(rows, chinese);
    QCOMPARE(h.list.NotebookMode, notebook);
    QCOMPARE(h.state().MaterialIndex, materialIndex);
    QCOMPARE(h.component.calls, QStringList{"Close"}); // nothing starts
    QCOMPARE(h.state().CurrentFile, QString());
    QVERIFY(!h.view.busy);
    QCOMPARE(h.view.page, PlayerPage::Setup);
    // The range is reset to the whole list only when the choice yields rows.
    if (!chinese.isEmpty()) {
        QCOMPARE(h.state().RangeStart, 1);
        QCOMPARE(h.state().RangeEnd, chinese.size());
    }
}

void TestOnDemandPage::choice_emptyNotebook_saysSo()
{
    Harness h;
    h.folder.addTable(k365, course(k365, 3));
    h.folder.addTable(k900, course(k900, 2));
    h.player.openOnDemandPage();
    choose(h, QStringLiteral("生 句 本"));
    QCOMPARE(h.list.count(), 0);
    QCOMPARE(h.dialogs.messages(), QStringList{emptyNotebookMessage()});
    QCOMPARE(h.view.page, PlayerPage::Setup);

    // A database that cannot be read is not an empty notebook: nothing is said.
    Harness noDatabase;
    noDatabase.player.openOnDemandPage();
    choose(noDatabase, QStringLiteral("生 句 本"));
    // Both the page choice and the menu's notebook choice must stay silent when the database
    // cannot be read.
    noDatabase.player.chooseNotebook();
    QVERIFY(noDatabase.dialogs.calls.isEmpty());
}

void TestOnDemandPage::choice_afterMenuMaterial_booksToChosenMaterial()
{
    Harness h;
    coursesOnPage(h);
    h.player.chooseCourse365();
    h.player.openOnDemandPage();
    // Opening the page at position 0 books sentence 1 into the 365 slot.
    QCOMPARE(h.state().ResumeSlots[0], 1);
    choose(h, QStringLiteral("英语九百句"));
    h.view.range[0] = QStringLiteral("2");
    h.view.range[1] = QStringLiteral("4");
    // Row 2 of 900 starts at 100, so the 150 units below end at 250, inside sentence 3.
    h.player.onDemand(OnDemandAction::Play);
    h.component.advance(150); // sentence 3 of 900
    QCOMPARE(h.view.caption, QStringLiteral("第3句"));
    h.player.transport(Transport::Stop);
    // The stop books into the 900 slot and leaves the 365 slot as it was.
    QCOMPARE(h.state().ResumeSlots[1], 3);
    QCOMPARE(h.state().ResumeSlots[0], 1);
}

void TestOnDemandPage::click_playsOneSentenceAndPauses_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("endLimit");
    // The expected data place sentence k at (k-1)*100 to k*100, so row 4 seeks 300 and sets the
    // end limit to 400.
    QTest::addRow("normal row 1 from 0") << "每日英语" << 1 << QStringList{"Open 365.sec", "Seek 0", "Play"} << 100;
    QTest::addRow("normal row 4") << "每日英语" << 4 << QStringList{"Open 365.sec", "Seek 300", "Play"} << 400;
    // Notebook row 1 is 365 sentence 2, so it seeks to 100 and stops at 200.
    QTest::addRow("notebook row 1 from its own Mark")
        << "生 句 本" << 1 << QStringList{"Open 365.sec", "Seek 100", "Play"} << 200;
    // Row 3 is 900 sentence 1, so the 900 file is opened and played from 0.
    QTest::addRow("notebook row in the 900 file")
        << "生 句 本" << 3 << QStringList{"Open 900.sec", "Seek 0", "Play"} << 100;
}

void TestOnDemandPage::click_playsOneSentenceAndPauses()
{
    QFETCH(QString, entry);
    QFETCH(int, row);
    QFETCH(QStringList, calls);
    QFETCH(int, endLimit);
    Harness h;
    coursesOnPage(h);
    choose(h, entry);
    h.component.calls.clear();

    h.player.playOnDemandRow(row);
    QCOMPARE(h.component.calls, calls);
    // The list is kept busy while the sentence plays, which is what makes the next click do
    // nothing.
    QVERIFY(h.view.busy);
    QCOMPARE(h.state().EndLimit, endLimit);
    QVERIFY(h.dialogs.calls.isEmpty());

    // A second click while it plays does nothing.
    h.component.calls.clear();
    h.player.playOnDemandRow(row == 1 ? 2 : 1);
    QVERIFY(h.component.calls.isEmpty());

    const QList<std::int32_t> heard = h.component.advance(1000);
    // The pause comes on the first notification past the limit: with limit 400, the last position
    // heard is 401.
    QCOMPARE(heard.last(), endLimit + 1);
    QCOMPARE(h.component.calls, QStringList{"Pause"});
    QVERIFY(!h.view.busy);
    QCOMPARE(h.view.caption, QStringLiteral("第%1句").arg(row));
    QCOMPARE(h.view.page, PlayerPage::Setup);

    // Now the next click plays.
    h.component.calls.clear();
    // Once the pause has cleared the busy flag, a click starts playback again.
    h.player.playOnDemandRow(2);
    QVERIFY(h.component.calls.contains(QStringLiteral("Play")));
}

void TestOnDemandPage::click_notebookLastRowOfFirstFile_staysInItsFile()
{
    Harness h;
    coursesOnPage(h);
    choose(h, QStringLiteral("生 句 本"));
    // Row 3 of the notebook is in the 900 file, so the limit must pause in 365 and not move on.
    h.player.playOnDemandRow(2); // 365 sentence 5: 400 to 500; the next row is in 900
    h.component.calls.clear();
    h.component.advance(1000);
    QCOMPARE(h.component.calls, QStringList{"Pause"});
    // The pause happened at 501, the first position past the row's end of 500.
    QCOMPARE(h.component.held, 501);
    QCOMPARE(h.state().CurrentFile, h.folder.audio(k365));
}

void TestOnDemandPage::click_failures_data()
{
    // The kinds of failure that a click must turn into a critical box.
    QTest::addColumn<int>("failure"); // 0 missing file, 1 no such row, 2 row without marks
    QTest::addRow("missing audio file") << 0;
    QTest::addRow("no such row") << 1;
    QTest::addRow("row without its end") << 2;
}

void TestOnDemandPage::click_failures()
{
    QFETCH(int, failure);
    Harness h;
    int row = 2;
    if (failure == 2) {
        // Row 2 has a start but no end, so it cannot be played.
        h.notebookRows({{k365, 100, 200}, {k365, 300, std::nullopt}});
        h.state().RangeStart = 1;
    } else {
        coursesOnPage(h);
        choose(h, QStringLiteral("每日英语"));
        if (failure == 0)
            h.folder.removeAudio(k365);
        else
            row = 9;
    }
    h.component.calls.clear();
    h.player.playOnDemandRow(row);
    QCOMPARE(h.dialogs.calls.size(), 1);
    const auto &c = h.dialogs.calls.first();
    QCOMPARE(c.text, kSystemError);
    QCOMPARE(c.icon, MsgIcon::Critical);
    QCOMPARE(c.buttons, MsgButtons::Ok);
    QCOMPARE(c.caption, h.folder.app.AppTitle);
    // Each failure must release the list and drop the end limit, so later clicks work as normal.
    QVERIFY(!h.view.busy); // the list takes clicks again
    QCOMPARE(h.state().EndLimit, kNoLimit);
    QVERIFY(!h.component.calls.contains(QStringLiteral("Play")));
    QCOMPARE(h.state().CurrentFile, QString());
}

void TestOnDemandPage::buttons_data()
{
    QTest::addColumn<OnDemandAction>("action");
    QTest::addColumn<PlayerPage>("page");
    QTest::addColumn<int>("closed");
    // Close stays on the setup page and closes the view once. Back returns to the main page
    // without closing it. Both stop playback first.
    QTest::addRow("关闭") << OnDemandAction::Close << PlayerPage::Setup << 1;
    QTest::addRow("返回") << OnDemandAction::Back << PlayerPage::Main << 0;
}

void TestOnDemandPage::buttons()
{
    QFETCH(OnDemandAction, action);
    QFETCH(PlayerPage, page);
    QFETCH(int, closed);
    Harness h;
    coursesOnPage(h);
    choose(h, QStringLiteral("每日英语"));
    h.player.playOnDemandRow(3);
    h.component.advance(50);
    h.component.calls.clear();
    h.player.onDemand(action);
    QCOMPARE(h.component.calls, QStringList{"Stop"});
    QCOMPARE(h.view.page, page);
    QCOMPARE(h.view.closeCount, closed);
    QVERIFY(!h.view.busy);
    QCOMPARE(h.state().EndLimit, kNoLimit);
}

void TestOnDemandPage::rangeChecks_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<QString>("message"); // empty: no message box
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<PlayerPage>("page");
    const QString chosen = QStringLiteral("每日英语");
    const QString none = SentencePlayer::comboPrompt();
    using L = QList<MsgAnswer>;
    // A blank or space-only bound asks a Yes/No question. No keeps the setup page, and Yes leaves
    // for the main page.
    QTest::addRow("to blank, No stays") << "1"
                                        << "  " << chosen << L{MsgAnswer::No} << kNoRange << MsgButtons::YesNo
                                        << PlayerPage::Setup;
    QTest::addRow("from empty, Yes returns")
        << ""
        << "3" << chosen << L{MsgAnswer::Yes} << kNoRange << MsgButtons::YesNo << PlayerPage::Main;
    // The prompt in place of a material asks with OK/Cancel. OK keeps the page, and Cancel leaves
    // it.
    QTest::addRow("no material, OK stays")
        << "1"
        << "3" << none << L{MsgAnswer::Ok} << kNoMaterial << MsgButtons::OkCancel << PlayerPage::Setup;
    QTest::addRow("no material, Cancel returns")
        << "1"
        << "3" << none << L{MsgAnswer::Cancel} << kNoMaterial << MsgButtons::OkCancel << PlayerPage::Main;
    QTest::addRow("negative start") << "-1"
                                    << "2" << chosen << L{} << kNegative << MsgButtons::Ok << PlayerPage::Setup;
    QTest::addRow("start after end") << "5"
                                     << "3" << chosen << L{} << kCrLf + kOrder << MsgButtons::Ok << PlayerPage::Setup;
    QTest::addRow("negative and beyond") << "-2"
                                         << "99" << chosen << L{} << kNegative + kCrLf + kBeyond << MsgButtons::Ok
                                         << PlayerPage::Setup;
    QTest::addRow("beyond and reversed") << "50"
                                         << "7" << chosen << L{} << kCrLf + kBeyond + kCrLf + kOrder << MsgButtons::Ok
                                         << PlayerPage::Setup;
    // Bounds that do not fit 16 bits, or an end of 0, reject the play without any box. The buttons
    // column is not compared when the message is empty.
    QTest::addRow("end beyond 16 bits: silent")
        << "-2"
        << "99999" << chosen << L{} << "" << MsgButtons::Ok << PlayerPage::Setup;
    QTest::addRow("start beyond 16 bits: silent") << "40000"
                                                  << "3" << chosen << L{} << "" << MsgButtons::Ok << PlayerPage::Setup;
    QTest::addRow("end 0: silent") << "0"
                                   << "0" << chosen << L{} << "" << MsgButtons::Ok << PlayerPage::Setup;
}

void TestOnDemandPage::rangeChecks()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, combo);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(QString, message);
    QFETCH(MsgButtons, buttons);
    QFETCH(PlayerPage, page);
    Harness h;
    coursesOnPage(h);
    choose(h, QStringLiteral("每日英语"));
    // The list still holds the 365 rows; only the combo text differs between rows.
    h.view.combo = combo;
    h.view.range[0] = from;
    h.view.range[1] = to;
    for (MsgAnswer a : answers)
        h.dialogs.messageAnswers.push_back(a);
    // Kept so the rejected play can be shown to leave the range untouched.
    const PlayerState before = h.state();
    h.component.calls.clear();
    h.player.onDemand(OnDemandAction::Play);

    if (message.isEmpty()) {
        QVERIFY(h.dialogs.calls.isEmpty());
    } else {
        QCOMPARE(h.dialogs.calls.size(), 1);
        const auto &c = h.dialogs.calls.first();
        QCOMPARE(c.text, message);
        QCOMPARE(c.buttons, buttons);
        QCOMPARE(c.icon, MsgIcon::None);
        QCOMPARE(c.caption, h.folder.app.AppTitle);
    }
    QCOMPARE(h.view.page, page);
    // Stop is issued before the checks, so it appears even when the play is rejected.
    QCOMPARE(h.component.calls, QStringList{"Stop"}); // nothing plays
    QCOMPARE(h.state().RangeStart, before.RangeStart);
    QCOMPARE(h.state().RangeEnd, before.RangeEnd);
    QCOMPARE(h.state().EndLimit, kNoLimit);
}

void TestOnDemandPage::range_playsExactlyItsSentences_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("seek");
    QTest::addRow("3 to 3") << "3"
                            << "3" << 3 << 3 << "Seek 200";
    QTest::addRow("3 to 5") << "3"
                            << "5" << 3 << 5 << "Seek 200";
    // Only the leading digits count: 2x reads as 2 and 4.5 as 4, so playback seeks to (2-1)*100.
    QTest::addRow("2x to 4.5") << "2x"
                               << "4.5" << 2 << 4 << "Seek 100";
    // A start of 0 is played from row 1, and the booked range starts at 1.
    QTest::addRow("0 plays from row 1") << "0"
                                        << "2" << 1 << 2 << "Seek 0";
}

void TestOnDemandPage::range_playsExactlyItsSentences()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, seek);
    Harness h;
    coursesOnPage(h);
    choose(h, QStringLiteral("每日英语"));
    h.view.range[0] = from;
    h.view.range[1] = to;
    h.component.calls.clear();
    h.player.onDemand(OnDemandAction::Play);

    QCOMPARE(h.component.calls, (QStringList{"Stop", "Open 365.sec", seek, "Play"}));
    QCOMPARE(h.view.page, PlayerPage::Main);
    QCOMPARE(h.state().RangeStart, first);
    QCOMPARE(h.state().RangeEnd, last);
    // The limit is the end of the last sentence: last 5 gives 500.
    QCOMPARE(h.state().EndLimit, last * 100);
    QCOMPARE(h.view.sliderMin, 1);
    // The slider counts the sentences of the range: 3 to 5 gives 1 to 3.
    QCOMPARE(h.view.sliderMax, last - first + 1);

    QStringList shown;
    // Advances one unit at a time, so every caption change is seen. The cap of 2000 stops the loop
    // if the pause never comes.
    for (int n = 0; n < 2000 && h.component.mode == ScriptedComponent::Mode::Playing; ++n) {
        h.component.advance(1);
        if (shown.isEmpty() || shown.last() != h.view.caption)
            shown << h.view.caption;
    }
    QStringList expected;
    for (int k = first; k <= last; ++k)
        expected << QStringLiteral("第%1句").arg(k);
    QCOMPARE(shown, expected);
    // Paused at the first position past the limit, for example 501 for last 5.
    QCOMPARE(h.component.held, last * 100 + 1);
    QCOMPARE(h.component.mode, ScriptedComponent::Mode::Paused);
    // The slider ends on the last sentence of the range.
    QCOMPARE(h.view.slider, last - first + 1);
}

void TestOnDemandPage::range_notebookAcrossFiles_pausesAtItsLastRow()
{
    // Notebook rows: 365 s2 (100-200), 365 s5 (400-500), 900 s1 (0-100).
    Harness h;
    coursesOnPage(h);
    choose(h, QStringLiteral("生 句 本"));
    h.view.range[0] = QStringLiteral("2");
    h.view.range[1] = QStringLiteral("3");
    h.player.onDemand(OnDemandAction::Play);
    // Row 2 is 365 sentence 5, which starts at 400.
    QCOMPARE(h.component.held, 400);
    QStringList heard;
    for (int n = 0; n < 2000 && h.component.mode == ScriptedComponent::Mode::Playing; ++n) {
        h.component.advance(1);
        // Pairs the file name with the caption so that a switch of file shows as a new entry.
        const QString entry = QFileInfo(h.component.openPath).baseName() + QLatin1Char(':') + h.view.caption;
        if (heard.isEmpty() || heard.last() != entry)
            heard << entry;
    }
    // The limit of 100 is a position in the 900 file: the 365 row plays whole.
    QCOMPARE(heard, (QStringList{"365:第2句", "900:第3句"}));
    // Paused one unit past 100, the end of 900 sentence 1.
    QCOMPARE(h.component.held, 101);
    QCOMPARE(h.component.mode, ScriptedComponent::Mode::Paused);
}

QTEST_GUILESS_MAIN(TestOnDemandPage)
#include "tst_ondemandpage.moc"
