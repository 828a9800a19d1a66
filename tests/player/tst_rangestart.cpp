// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Material commands, the resume question, StartRange and the end of playback.
#include "playerfixture.h"

#include "material/materialtext.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

namespace {
// Tests how choosing a material (the 365 course, the 900 course or the notebook) loads its
// sentence list, asks whether to resume, starts the range and drives the scripted component, and
// how the end of playback and closing book resume rows. ResumeSlots holds one row per material,
// index 0 for 365, 1 for 900 and 2 for the notebook; a slot above 1 that lies within the list
// makes the choice ask the kResume question, and Yes starts the range at that row. Error tests
// check the dialogs raised for missing, damaged or short audio files and how Play retries
// afterwards. The last tests book rows on Stop, material change, endOfFile and closing, and carry
// them to a second Harness through load.
const QString kResume = QStringLiteral("是否接上一次播放？");
}

class TestRangeStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void courseWithoutResumePoint_data();
    void courseWithoutResumePoint();
    void resumeQuestion_data();
    void resumeQuestion();
    void resumeAnsweredNo_loadsAndPlaysNothing();
    void resumePointBeyondList_startsAtFirstSentence();
    void sameFileOpen_isNotReopened();
    void command900_closesAndReopens();
    void notebook_startsAtOwnMarkOfFirstRow();
    void notebook_resumeInOtherFile();
    void notebook_answeredNo_playsNothing();
    void emptyNotebook_saysSoAndPlaysNothing();
    void unopenedAudioFile_isNamed_data();
    void unopenedAudioFile_isNamed();
    void fileGivenUpAfterOpen_isNamed();
    void fileEndingEarly_isNamed_data();
    void fileEndingEarly_isNamed();
    void startRange_withoutRow_opensNothing();
    void startRange_zeroPlaysFromHeldPosition();
    void playbackEnded_books_data();
    void playbackEnded_books();
    void newMaterialWhilePlaying_booksToMaterialThatPlayed();
    void resumeSurvivesClosingAndStartingAgain();
    void closing_whenStopped_booksNothing();
};

void TestRangeStart::courseWithoutResumePoint_data()
{
    QTest::addColumn<int>("command"); // 0 the 365 course, 1 the 900 course
    QTest::addColumn<int>("slot");
    QTest::addRow("365 slot 1") << 0 << 1;
    QTest::addRow("365 slot 0") << 0 << 0;
    QTest::addRow("365 negative slot") << 0 << -3;
    QTest::addRow("900 slot 1") << 1 << 1;
}

// Slots of 1, 0 or below ask nothing; the range is the whole list from row 1 and play starts at
// the file's beginning.
void TestRangeStart::courseWithoutResumePoint()
{
    QFETCH(int, command);
    QFETCH(int, slot);
    Harness h;
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 6));
    h.folder.addTable(QStringLiteral("900"), course(QStringLiteral("900"), 4));
    h.state().ResumeSlots[std::size_t(command)] = std::int16_t(slot);
    const QString code = command == 0 ? QStringLiteral("365") : QStringLiteral("900");
    if (command == 0)
        h.player.chooseCourse365();
    else
        h.player.chooseCourse900();

    QVERIFY(h.dialogs.calls.isEmpty());
    const int rows = command == 0 ? 6 : 4;
    QCOMPARE(h.list.count(), rows);
    QCOMPARE(h.list.row(1)->number, QStringLiteral("1"));
    QVERIFY(!h.list.NotebookMode);
    QCOMPARE(h.state().MaterialIndex, command);
    QCOMPARE(h.state().RangeStart, 1);
    QCOMPARE(h.state().RangeEnd, rows);
    QCOMPARE(h.state().CurrentNumber, 1);
    QCOMPARE(h.state().CurrentFile, h.folder.audio(code));
    QCOMPARE(h.view.sliderMax, rows);
    // Played from the file's start: no seek.
    const QStringList expected = command == 0 ? QStringList{"Stop", "Open 365.sec", "Play"}
                                              : QStringList{"Stop", "Close", "Open 900.sec", "Play"};
    // Only the 900 command puts Close between Stop and Open; 365 opens straight after Stop.
    QCOMPARE(h.component.calls, expected);
}

void TestRangeStart::resumeQuestion_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("asks");
    QTest::addRow("2 asks") << 2 << true;
    QTest::addRow("4 asks") << 4 << true;
    QTest::addRow("1 does not") << 1 << false;
}

void TestRangeStart::resumeQuestion()
{
    QFETCH(int, slot);
    QFETCH(bool, asks);
    Harness h;
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 6));
    h.state().ResumeSlots[0] = std::int16_t(slot);
    h.dialogs.messageAnswers.push_back(MsgAnswer::Yes);
    h.player.chooseCourse365();

    if (!asks) {
        QVERIFY(h.dialogs.calls.isEmpty());
        return;
    }
    QCOMPARE(h.dialogs.calls.size(), 1);
    const auto &c = h.dialogs.calls.first();
    QCOMPARE(c.text, kResume);
    QCOMPARE(c.caption, h.folder.app.AppTitle);
    QCOMPARE(c.buttons, MsgButtons::YesNo);
    // Yes: the range starts at the resume row, from the beginning of its sentence.
    QCOMPARE(h.state().RangeStart, slot);
    QCOMPARE(h.state().RangeEnd, 6);
    QCOMPARE(h.state().CurrentNumber, 1);
    // The slider counts sentences from RangeStart: rows slot..6, so slot 2 gives 5.
    QCOMPARE(h.view.sliderMax, 6 - slot + 1);
    // Course sentences end every 100, so resuming at row slot seeks to the previous row's Mark,
    // (slot - 1) * 100: slot 4 seeks to 300.
    QCOMPARE(h.component.calls,
             (QStringList{"Stop", "Open 365.sec", QStringLiteral("Seek %1").arg((slot - 1) * 100), "Play"}));
}

// Answering No still loads the list and opens the file, but plays nothing and keeps the slot at 4.
void TestRangeStart::resumeAnsweredNo_loadsAndPlaysNothing()
{
    Harness h;
    h.folder.addTable(QStringLiteral("900"), course(QStringLiteral("900"), 6));
    h.state().ResumeSlots[1] = 4;
    h.dialogs.messageAnswers.push_back(MsgAnswer::No);
    h.player.chooseCourse900();

    QCOMPARE(h.dialogs.messages(), QStringList{kResume});
    QCOMPARE(h.list.count(), 6);
    // Nothing plays, but the course's file is open at its start.
    QCOMPARE(h.component.calls, (QStringList{"Stop", "Close", "Open 900.sec"}));
    QCOMPARE(h.state().CurrentFile, h.folder.audio(QStringLiteral("900")));
    // The range is the list just loaded, so a later start begins at row 1.
    QCOMPARE(h.state().RangeStart, 1);
    QCOMPARE(h.state().RangeEnd, 6);
    QCOMPARE(h.state().ResumeSlots[1], 4);

    // Play then starts the course at its first sentence, asking nothing.
    h.component.calls.clear();
    h.player.transport(Transport::Play);
    QCOMPARE(h.dialogs.messages(), QStringList{kResume});
    QCOMPARE(h.component.calls, QStringList{"Play"});
    QCOMPARE(h.component.mode, ScriptedComponent::Mode::Playing);
    // held is the component's position, still the file's start.
    QCOMPARE(h.component.held, 0);
}

void TestRangeStart::resumePointBeyondList_startsAtFirstSentence()
{
    Harness h;
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 5));
    // A slot of 40 beyond a 5-row list is dropped: no question, and the range starts at row 1.
    h.state().ResumeSlots[0] = 40;
    h.player.chooseCourse365();
    QVERIFY(h.dialogs.calls.isEmpty());
    QCOMPARE(h.state().RangeStart, 1);
    QCOMPARE(h.component.calls, (QStringList{"Stop", "Open 365.sec", "Play"}));
}

void TestRangeStart::sameFileOpen_isNotReopened()
{
    Harness h;
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 5));
    h.player.chooseCourse365();
    h.component.advance(250); // into sentence 3
    QCOMPARE(h.state().CurrentNumber, 3);
    h.component.calls.clear();
    // Slot 1 alone would ask nothing; the question comes from Stop booking row 3 over it.
    h.state().ResumeSlots[0] = 1;

    h.player.chooseCourse365();
    // Stop books sentence 3, which the question then offers.
    QCOMPARE(h.dialogs.messages(), QStringList{kResume});
    // 365 is already open, so there is no Open; resuming row 3 seeks to 200, row 2's Mark.
    QCOMPARE(h.component.calls, (QStringList{"Stop", "Seek 200", "Play"}));
}

void TestRangeStart::command900_closesAndReopens()
{
    Harness h;
    h.folder.addTable(QStringLiteral("900"), course(QStringLiteral("900"), 3));
    h.player.chooseCourse900();
    // Even with 900.sec already open, the 900 command closes and reopens it.
    h.component.advance(50);
    h.component.calls.clear();
    h.state().ResumeSlots[1] = 1;
    h.player.chooseCourse900();
    QCOMPARE(h.component.calls, (QStringList{"Stop", "Close", "Open 900.sec", "Play"}));
    QCOMPARE(h.component.mode, ScriptedComponent::Mode::Playing);
    QCOMPARE(h.state().CurrentFile, h.folder.audio(QStringLiteral("900")));
}

void TestRangeStart::notebook_startsAtOwnMarkOfFirstRow()
{
    Harness h;
    // The extra list picks the sentences entered in the notebook: 365 sentences 3 and 5, then 900
    // sentences 1 and 4, four rows numbered by their place in the notebook.
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 5, {3, 5}));
    h.folder.addTable(QStringLiteral("900"), course(QStringLiteral("900"), 4, {1, 4}));
    h.player.chooseNotebook();

    QVERIFY(h.list.NotebookMode);
    QCOMPARE(h.list.count(), 4);
    QCOMPARE(h.list.row(3)->number, QStringLiteral("3"));
    QCOMPARE(h.state().MaterialIndex, kMaterialNotebook);
    QCOMPARE(h.state().RangeStart, 1);
    QCOMPARE(h.state().RangeEnd, 4);
    // Row 1 is sentence 3 of 365, which begins at 200.
    QCOMPARE(h.component.calls, (QStringList{"Stop", "Open 365.sec", "Seek 200", "Play"}));
}

void TestRangeStart::notebook_resumeInOtherFile()
{
    Harness h;
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 5, {3, 5}));
    h.folder.addTable(QStringLiteral("900"), course(QStringLiteral("900"), 4, {1, 4}));
    // Notebook row 4 is 900 sentence 4, which begins at 300 after sentence 3's Mark, so 900.sec is
    // opened and sought there.
    h.state().ResumeSlots[2] = 4;
    h.dialogs.messageAnswers.push_back(MsgAnswer::Yes);
    h.player.chooseNotebook();
    QCOMPARE(h.dialogs.messages(), QStringList{kResume});
    QCOMPARE(h.state().RangeStart, 4);
    QCOMPARE(h.state().CurrentFile, h.folder.audio(QStringLiteral("900")));
    QCOMPARE(h.component.calls, (QStringList{"Stop", "Open 900.sec", "Seek 300", "Play"}));
}

void TestRangeStart::notebook_answeredNo_playsNothing()
{
    Harness h;
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 5, {3, 5}));
    h.folder.addTable(QStringLiteral("900"), course(QStringLiteral("900"), 4, {1, 4}));
    h.state().ResumeSlots[2] = 3;
    h.state().RangeStart = 9; // left by another material
    h.dialogs.messageAnswers.push_back(MsgAnswer::No);
    h.player.chooseNotebook();
    QCOMPARE(h.list.count(), 4);
    // Nothing plays; the first notebook row waits at its own beginning.
    QCOMPARE(h.component.calls, (QStringList{"Stop", "Open 365.sec", "Seek 200"}));
    // RangeStart is reset to 1 in spite of the leftover 9.
    QCOMPARE(h.state().RangeStart, 1);
    QCOMPARE(h.state().RangeEnd, 4);

    h.component.calls.clear();
    h.player.transport(Transport::Play);
    QCOMPARE(h.component.calls, QStringList{"Play"});
    // Play starts from the first row's own start, 200, where the No answer left the component.
    QCOMPARE(h.component.held, 200);
    QCOMPARE(h.component.mode, ScriptedComponent::Mode::Playing);
}

void TestRangeStart::emptyNotebook_saysSoAndPlaysNothing()
{
    Harness h;
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 5));
    h.folder.addTable(QStringLiteral("900"), course(QStringLiteral("900"), 4));
    h.state().ResumeSlots[2] = 3;
    h.player.chooseNotebook();
    QCOMPARE(h.list.count(), 0);
    QCOMPARE(h.dialogs.messages(), QStringList{emptyNotebookMessage()});
    QVERIFY(emptyNotebookMessage().contains(QStringLiteral("生句本是空的")));
    QCOMPARE(h.dialogs.calls.first().caption, h.folder.app.AppTitle);
    // With no notebook rows the message is shown, the component is only stopped and CurrentFile
    // stays empty.
    QCOMPARE(h.component.calls, QStringList{"Stop"});
    QCOMPARE(h.state().CurrentFile, QString());

    // The controls then report that no file is open.
    h.player.transport(Transport::Next);
    QCOMPARE(h.view.text, QStringLiteral("\r\n          你并没有打开或者播放文件啊!"));
}

void TestRangeStart::unopenedAudioFile_isNamed_data()
{
    QTest::addColumn<bool>("missing"); // else present but not openable
    QTest::addColumn<QString>("message");
    QTest::addRow("missing") << true << QStringLiteral("找不到声音文件“%1”，请检查它是否存在。");
    QTest::addRow("damaged") << false << QStringLiteral("无法打开声音文件“%1”，文件可能已损坏。");
}

void TestRangeStart::unopenedAudioFile_isNamed()
{
    QFETCH(bool, missing);
    QFETCH(QString, message);
    Harness h;
    const QString path = h.folder.audio(QStringLiteral("365"));
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 5));
    // missing deletes the audio file; otherwise the file stays and the component is told to fail
    // opening that path.
    if (missing)
        h.folder.removeAudio(QStringLiteral("365"));
    else
        h.component.failOpen << path;
    // The message names the path with native separators.
    const QString named = message.arg(QDir::toNativeSeparators(path));

    h.player.chooseCourse365();
    QCOMPARE(h.list.count(), 5);
    QCOMPARE(h.component.calls, (QStringList{"Stop", "Open 365.sec"}));
    // A failed open leaves CurrentFile empty even though the list is loaded.
    QCOMPARE(h.state().CurrentFile, QString());
    QCOMPARE(h.dialogs.messages(), QStringList{named});
    QCOMPARE(h.dialogs.calls.last().icon, MsgIcon::Critical);
    QCOMPARE(h.dialogs.calls.last().caption, h.folder.app.AppTitle);

    // Play tries the chosen material's file again rather than asking for a material.
    h.component.calls.clear();
    h.player.transport(Transport::Play);
    // Each failed retry raises the same message again.
    QCOMPARE(h.dialogs.messages(), (QStringList{named, named}));
    QCOMPARE(h.component.calls, QStringList{"Open 365.sec"});

    // Once the file is back, Play plays the range's first sentence.
    h.component.failOpen.clear();
    QFile(path).open(QIODevice::WriteOnly);
    h.component.calls.clear();
    h.player.transport(Transport::Play);
    // Once the open succeeds, Play seeks to the range's first sentence, 0, and plays.
    QCOMPARE(h.component.calls, (QStringList{"Open 365.sec", "Seek 0", "Play"}));
    QCOMPARE(h.state().CurrentFile, path);
    QCOMPARE(h.dialogs.calls.size(), 2);

    // Stop is the no-file state again: Play asks for a material.
    h.player.transport(Transport::Stop);
    h.player.transport(Transport::Play);
    QCOMPARE(h.dialogs.messages().last(), QStringLiteral("请先从右上角的菜单中选择文件的播放范围"));
}

// A file the component gives up after Open (found too long once indexed) is
// told like one that cannot be opened, and Play tries it again.
void TestRangeStart::fileGivenUpAfterOpen_isNamed()
{
    Harness h;
    const QString path = h.folder.audio(QStringLiteral("365"));
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 5));
    h.player.chooseCourse365();
    h.player.transport(Transport::Play);
    QCOMPARE(h.component.mode, ScriptedComponent::Mode::Playing);
    h.component.giveUpFile();
    const QString named = QStringLiteral("无法打开声音文件“%1”，文件可能已损坏。").arg(QDir::toNativeSeparators(path));
    QCOMPARE(h.dialogs.messages(), QStringList{named});
    // CurrentFile is cleared as after a failed Open, so the next Play opens the file again without
    // a second message.
    QCOMPARE(h.state().CurrentFile, QString());

    h.component.calls.clear();
    h.player.transport(Transport::Play);
    QCOMPARE(h.component.calls, (QStringList{"Open 365.sec", "Seek 0", "Play"}));
    QCOMPARE(h.dialogs.messages(), QStringList{named});
}

void TestRangeStart::fileEndingEarly_isNamed_data()
{
    QTest::addColumn<bool>("notebook");
    QTest::addColumn<int>("fileLength");
    QTest::addColumn<int>("row"); // the row named, or 0 for no message
    // Normal rows end at 100 ... 500; notebook rows run 100-200, 300-400.
    QTest::addRow("cut in the third sentence") << false << 250 << 3;
    QTest::addRow("cut at the first sentence") << false << 40 << 1;
    QTest::addRow("ends at the last mark") << false << 500 << 0;
    QTest::addRow("ends after the last mark") << false << 520 << 0;
    // 350 lies inside notebook row 2 (300-400).
    QTest::addRow("notebook row cut") << true << 350 << 2;
    QTest::addRow("notebook whole") << true << 1000 << 0;
}

void TestRangeStart::fileEndingEarly_isNamed()
{
    QFETCH(bool, notebook);
    QFETCH(int, fileLength);
    QFETCH(int, row);
    Harness h;
    if (notebook)
        h.notebookRows({{QStringLiteral("365"), 100, 200}, {QStringLiteral("365"), 300, 400}});
    else
        h.normalRows(QStringLiteral("365"), {100, 200, 300, 400, 500});
    h.playingWholeList();
    const QString path = h.folder.audio(QStringLiteral("365"));
    h.component.length[path] = fileLength;
    // Notebook play begins at row 1's start 100.
    if (notebook)
        h.component.Seek(100);
    // Advance far past every file length so that playback has to stop.
    h.component.advance(2000);
    QCOMPARE(h.component.mode, ScriptedComponent::Mode::Stopped);
    if (row == 0) {
        QVERIFY(h.dialogs.calls.isEmpty());
        return;
    }
    QCOMPARE(h.dialogs.messages(),
             QStringList{QStringLiteral("声音文件“%1”在第%2句处提前结束，文件可能不完整或已损坏。")
                             .arg(QDir::toNativeSeparators(path))
                             .arg(row)});
    QCOMPARE(h.dialogs.calls.first().icon, MsgIcon::Critical);
}

void TestRangeStart::startRange_withoutRow_opensNothing()
{
    Harness h;
    h.normalRows(QStringLiteral("365"), {100, 200});
    h.state().CurrentFile = h.folder.audio(QStringLiteral("900"));
    // RangeStart 0 names no row, so StartRange(0) issues no call and leaves CurrentFile and
    // CurrentNumber as set.
    h.state().RangeStart = 0;
    h.state().RangeEnd = 2;
    h.state().CurrentNumber = 4;
    h.player.StartRange(0);
    QVERIFY(h.component.calls.isEmpty());
    QCOMPARE(h.state().CurrentFile, h.folder.audio(QStringLiteral("900")));
    QCOMPARE(h.state().CurrentNumber, 4);
}

void TestRangeStart::startRange_zeroPlaysFromHeldPosition()
{
    Harness h;
    h.normalRows(QStringLiteral("365"), {100, 200, 300});
    h.playingWholeList();
    h.component.advance(150);
    h.component.Pause();
    h.component.calls.clear();
    // StartRange(0) plays the paused component on from its held position 150 without seeking;
    // CurrentNumber is only recomputed when the next position arrives.
    h.player.StartRange(0);
    QCOMPARE(h.component.calls, QStringList{"Play"});
    QCOMPARE(h.component.held, 150);
    QCOMPARE(h.state().CurrentNumber, 1);
    h.component.advance(1);
    QCOMPARE(h.state().CurrentNumber, 2); // tracking finds the sentence again
}

void TestRangeStart::playbackEnded_books_data()
{
    QTest::addColumn<int>("materialIndex");
    QTest::addColumn<int>("rangeStart");
    QTest::addColumn<int>("rangeEnd");
    QTest::addColumn<int>("currentNumber");
    QTest::addColumn<QList<int>>("slots");
    // slots are the expected ResumeSlots after endOfFile, all starting at 7; only the slot of
    // MaterialIndex may change, and a CurrentNumber at or past RangeEnd books 0.
    QTest::addRow("last sentence stores 0") << 0 << 1 << 10 << 10 << QList<int>{0, 7, 7};
    QTest::addRow("beyond the range stores 0") << 0 << 1 << 10 << 12 << QList<int>{0, 7, 7};
    QTest::addRow("first sentence stores 1") << 1 << 1 << 10 << 1 << QList<int>{7, 1, 7};
    // A resumed range books the list row RangeStart + CurrentNumber - 1: 4 + 3 - 1 = 6.
    QTest::addRow("resumed range stores the row") << 1 << 4 << 10 << 3 << QList<int>{7, 6, 7};
    QTest::addRow("notebook") << 2 << 1 << 10 << 5 << QList<int>{7, 7, 5};
    // MaterialIndex 3 is no material, so every slot stays 7.
    QTest::addRow("no material stores nothing") << 3 << 1 << 10 << 5 << QList<int>{7, 7, 7};
}

void TestRangeStart::playbackEnded_books()
{
    QFETCH(int, materialIndex);
    QFETCH(int, rangeStart);
    QFETCH(int, rangeEnd);
    QFETCH(int, currentNumber);
    QFETCH(QList<int>, slots);
    Harness h;
    h.state().MaterialIndex = std::int16_t(materialIndex);
    h.state().RangeStart = std::int16_t(rangeStart);
    h.state().RangeEnd = std::int16_t(rangeEnd);
    h.state().CurrentNumber = std::int16_t(currentNumber);
    h.state().ResumeSlots = {7, 7, 7};
    h.state().EndLimit = 500;
    h.view.busy = true;
    h.component.endOfFile();
    // End of playback resets EndLimit to kNoLimit and clears busy, whatever the material.
    QCOMPARE(h.state().EndLimit, kNoLimit);
    QVERIFY(!h.view.busy);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(h.state().ResumeSlots[std::size_t(k)], slots[k]);
}

void TestRangeStart::newMaterialWhilePlaying_booksToMaterialThatPlayed()
{
    Harness h;
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 8));
    h.folder.addTable(QStringLiteral("900"), course(QStringLiteral("900"), 8));
    h.player.chooseCourse365();
    h.component.advance(450); // sentence 5 of 365
    QCOMPARE(h.view.caption, QStringLiteral("第5句"));

    // Choosing 900 books row 5 to 365, the material that was playing; 900's slot reads 1, so
    // nothing is asked.
    h.player.chooseCourse900();
    QCOMPARE(h.state().ResumeSlots[0], 5);
    QCOMPARE(h.state().ResumeSlots[1], 1);
    QVERIFY(h.dialogs.calls.isEmpty()); // 900 has nothing to resume

    // And back to 365: the question offers sentence 5.
    h.component.advance(150);
    h.dialogs.messageAnswers.push_back(MsgAnswer::Yes);
    h.player.chooseCourse365();
    QCOMPARE(h.state().ResumeSlots[1], 2);
    QCOMPARE(h.dialogs.messages(), QStringList{kResume});
    QCOMPARE(h.state().RangeStart, 5);
    // Resuming 365 at row 5 seeks to 400, row 4's Mark.
    QCOMPARE(h.component.held, 400);
}

void TestRangeStart::resumeSurvivesClosingAndStartingAgain()
{
    // The first Harness lives only inside the braces; the settings it saves at closing carry the
    // resume row into a second Harness.
    SavedSettings saved;
    QString dbCopy;
    {
        Harness h;
        h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 8));
        h.dialogs.messageAnswers.push_back(MsgAnswer::Yes);
        h.state().ResumeSlots[0] = 3;
        h.player.chooseCourse365(); // resumed at row 3
        // Resumed at row 3 the position starts at 200; 150 more reaches 350, inside row 4.
        h.component.advance(150);
        QCOMPARE(h.view.caption, QStringLiteral("第4句"));
        h.component.Pause();
        saved = h.player.closing();
        QCOMPARE(saved.MaterialIndex, kMaterial365);
        QCOMPARE(saved.ResumeSlots[0], 4); // a row of the list, not a count from row 3
    }
    Harness h;
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 8));
    // load restores the settings without opening any file and with no end limit.
    h.player.load(saved);
    QCOMPARE(h.state().CurrentFile, QString());
    QCOMPARE(h.state().EndLimit, kNoLimit);
    h.dialogs.messageAnswers.push_back(MsgAnswer::Yes);
    h.player.chooseCourse365();
    QCOMPARE(h.state().RangeStart, 4);
    // Resuming row 4 seeks to 300, row 3's Mark.
    QCOMPARE(h.component.held, 300);
    // One step on, tracking shows row 4's caption and text.
    h.component.advance(1);
    QCOMPARE(h.view.caption, QStringLiteral("第4句"));
    QCOMPARE(h.view.text,
             englishOf(QStringLiteral("365"), 4) + QStringLiteral("\r\n\r\n") + chineseOf(QStringLiteral("365"), 4));
}

void TestRangeStart::closing_whenStopped_booksNothing()
{
    Harness h;
    h.folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 8));
    h.player.chooseCourse365();
    h.component.advance(450);
    h.player.transport(Transport::Stop); // Stop books 5
    QCOMPARE(h.state().ResumeSlots[0], 5);
    // Overwrite the slot: closing after Stop books nothing, so 6 survives while CurrentNumber
    // keeps 5.
    h.state().ResumeSlots[0] = 6;
    const SavedSettings saved = h.player.closing();
    QCOMPARE(saved.ResumeSlots[0], 6);
    QCOMPARE(saved.CurrentNumber, 5);
}

QTEST_GUILESS_MAIN(TestRangeStart)
#include "tst_rangestart.moc"
