// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The whole program as wired in one place: the main window, the sentence
// player, the real audio player component (rendering into a WAV file) and the
// recorder, driven through the window's own menu and controls.
#include "main/trainer.h"
#include "playerfixture.h"
#include "player/engine/audioplayer.h"
#include "player/engine/wavfileoutput.h"
#include "player/sentenceplayer.h"
#include "recorder/mcidevice.h"
#include "scripteddialogs.h"
#include "material/materialtext.h"
#include "recorder/widgets/recorderbar.h"
#include "ui/frmtrue.h"
#include "ui/picturebutton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QTreeView>
#include <QAudioDevice>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

namespace {

constexpr int kRate = 16000;
constexpr int kFramesPerUnit = kRate / 100;

// A mono 16-bit WAV file of `units` position units of a quiet tone.
bool writeTone(const QString &path, int units)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const quint32 dataBytes = quint32(units * kFramesPerUnit * 2);
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (int i = 0; i < units * kFramesPerUnit; ++i)
        out << qint16((i % 40) < 20 ? 800 : -800);
    return out.status() == QDataStream::Ok;
}

// The program's whole wiring over `folder`, with its settings and recovery
// folder in `scratch`, playing into a WAV file there and recording nothing.
std::unique_ptr<Trainer> wiredTrainer(ProgramFolder &folder, const QTemporaryDir &scratch, Dialogs &dialogs,
                                      const QString &rendered)
{
    MciDevice::Setup setup;
    setup.recoveryFolder = scratch.filePath(QStringLiteral("recovery"));
    setup.input = QAudioDevice(); // no microphone needed here
    return std::make_unique<Trainer>(
        folder.app, dialogs,
        SettingsStore::atFile(scratch.filePath(QStringLiteral("settings.ini")), QStringLiteral("orvalen")),
        std::make_unique<AudioPlayer>(std::make_unique<WavFileOutput>(rendered)), std::make_unique<MciDevice>(setup));
}

} // namespace

class TestTrainer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The recorder looks for left-over takes in the per-user data folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void notebook_playsEveryMarkedRowAcrossBothFiles();
    void playerButtonsReachTheirCommands();
    void sentenceControlsReachTheirCommands();
    void onDemandPageReachesItsCommands();
    void recorderControlsReachTheirCommands();
    void pageCloseButtonEndsTheProgram();
    void cutShortCourseFile_isNamed();
    void lostSoundOutput_isToldOnce();
};

void TestTrainer::notebook_playsEveryMarkedRowAcrossBothFiles()
{
    // The marked "365" sentence lies later in its file than the marked "900"
    // sentence in its own: at the change of file the position just reached is
    // already past the whole of the next row.
    ProgramFolder folder;
    folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 6, {5}));
    folder.addTable(QStringLiteral("900"), course(QStringLiteral("900"), 3, {1}));
    QVERIFY(writeTone(folder.audio(QStringLiteral("365")), 650));
    QVERIFY(writeTone(folder.audio(QStringLiteral("900")), 350));

    QTemporaryDir scratch;
    const QString rendered = scratch.filePath(QStringLiteral("out.wav"));
    ScriptedDialogs dialogs;
    const std::unique_ptr<Trainer> wired = wiredTrainer(folder, scratch, dialogs, rendered);
    Trainer &trainer = *wired;
    trainer.window().load();

    // What the window shows at every notification, after the player's own handling.
    frmTrue &w = trainer.window();
    QStringList shown;
    QObject::connect(&trainer.audioPlayer(), &AudioComponent::PositionChanged, &w, [&] {
        const QString now = w.ui.Label2->text() + QLatin1Char(' ') + w.ui.Text2->toPlainText();
        if (shown.isEmpty() || shown.last() != now)
            shown << now;
    });

    w.menu().mnuBook->trigger();
    QVERIFY(QTest::qWaitFor([&] { return trainer.audioPlayer().state() != AudioPlayer::State::Playing; }, 20000));

    const QString row1 = QStringLiteral("第1句 365 en 5\n\n365 中 5");
    const QString row2 = QStringLiteral("第2句 900 en 1\n\n900 中 1");
    QCOMPARE(shown, (QStringList{row1, row2}));
    QCOMPARE(trainer.audioPlayer().state(), AudioPlayer::State::Stopped);
    // Both rows were heard whole: 100 units each.
    const auto *output = static_cast<WavFileOutput *>(trainer.audioPlayer().output());
    QCOMPARE(output->framesWritten(), 200 * kFramesPerUnit);
    QCOMPARE(trainer.player().state().ResumeSlots[kMaterialNotebook], 0); // ran to its end
    QVERIFY(dialogs.calls.isEmpty());
}

namespace {

// The wired window over one course of six sentences, shown, with a take
// and another recording to open: each control below is reached through its
// own widget (the button index, slider, check box, list row or menu entry)
// and seen in what its command does, one group of controls to a test so
// that one failure hides none of the others.
struct WiredWindow {
    ProgramFolder folder;
    QTemporaryDir scratch;
    QString other;
    ScriptedDialogs dialogs;
    std::unique_ptr<Trainer> trainer;
    int ended = 0;

    bool make()
    {
        folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 6));
        other = scratch.filePath(QStringLiteral("other.wav"));
        if (!writeTone(folder.audio(QStringLiteral("365")), 650) || !writeTone(folder.app.file(u"Recorder.wav"), 50)
            || !writeTone(other, 120))
            return false;
        trainer = wiredTrainer(folder, scratch, dialogs, scratch.filePath(QStringLiteral("out.wav")));
        frmTrue &w = trainer->window();
        w.hooks.EndProgram = [this] { ++ended; };
        w.load();
        w.show();
        return QTest::qWaitForWindowExposed(&w);
    }
    frmTrue &window() { return trainer->window(); }
    AudioPlayer &mp3() { return trainer->audioPlayer(); }
    const PlayerState &state() { return trainer->player().state(); }
};

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

QString row365(int k)
{
    return englishOf("365", k) + "\n\n" + chineseOf("365", k);
}

using S = AudioPlayer::State;

} // namespace

// The player's buttons. The component renders only while the event loop
// runs, so every position below is the one a control left.
void TestTrainer::playerButtonsReachTheirCommands()
{
    WiredWindow wired;
    QVERIFY(wired.make());
    frmTrue &w = wired.window();
    AudioPlayer &mp3 = wired.mp3();
    const PlayerState &state = wired.state();
    w.menu().mnu365->trigger();
    QCOMPARE(mp3.state(), S::Playing);
    click(w.ui.Image2[1]); // pause
    QCOMPARE(mp3.state(), S::Paused);
    click(w.ui.Image2[3]); // next
    QCOMPARE(state.CurrentNumber, 2);
    QCOMPARE(mp3.position(), 100);
    QCOMPARE(w.ui.Label2->text(), QStringLiteral("第2句"));
    click(w.ui.Image2[3]);
    click(w.ui.Image2[4]); // previous
    QCOMPARE(state.CurrentNumber, 2);
    QCOMPARE(w.ui.Text2->toPlainText(), row365(2));
    click(w.ui.Image2[5]); // first
    QCOMPARE(mp3.position(), 0);
    click(w.ui.Image2[0]); // play: the sentence shown, from its beginning
    QCOMPARE(mp3.state(), S::Playing);
    QCOMPARE(mp3.position(), 100);
    click(w.ui.Image2[6]); // into the notebook
    QCOMPARE(wired.folder.marked("365", chineseOf("365", 2)), std::optional<bool>(true));
    click(w.ui.Image2[7]); // out of it
    QCOMPARE(wired.folder.marked("365", chineseOf("365", 2)), std::optional<bool>(false));
    click(w.ui.Image2[2]); // stop
    QCOMPARE(mp3.state(), S::Stopped);
    QCOMPARE(state.CurrentFile, QString());
    QVERIFY(wired.dialogs.calls.isEmpty());
}

// The start-from prompt, the sentence slider and the two language boxes.
void TestTrainer::sentenceControlsReachTheirCommands()
{
    WiredWindow wired;
    QVERIFY(wired.make());
    frmTrue &w = wired.window();
    AudioPlayer &mp3 = wired.mp3();
    const PlayerState &state = wired.state();
    w.menu().mnu365->trigger();
    click(w.ui.Image2[2]); // stopped, as a learner would be before asking
    wired.dialogs.inputAnswers.push_back(QStringLiteral("4"));
    QTest::mouseDClick(w.ui.Label2, Qt::LeftButton); // the start-from prompt
    QCOMPARE(wired.dialogs.calls.last().text, QStringLiteral("请输入从第几句开始播放"));
    QCOMPARE(state.CurrentNumber, 4);
    QCOMPARE(mp3.position(), 300);
    w.ui.Slider2->setFocus();
    QTest::keyClick(w.ui.Slider2, Qt::Key_End); // the slider: the range's last sentence
    QCOMPARE(state.CurrentNumber, 6);
    QCOMPARE(mp3.position(), 500);
    click(w.ui.IsDisEng);
    QCOMPARE(w.ui.Text2->toPlainText(), chineseOf("365", 6));
    click(w.ui.IsDisChn);
    QCOMPARE(w.ui.Text2->toPlainText(), QString());
    click(w.ui.IsDisEng);
    click(w.ui.IsDisChn);
    QCOMPARE(w.ui.Text2->toPlainText(), row365(6));
}

// The on-demand page: its material box, one row of its list, a range, back.
void TestTrainer::onDemandPageReachesItsCommands()
{
    WiredWindow wired;
    QVERIFY(wired.make());
    frmTrue &w = wired.window();
    AudioPlayer &mp3 = wired.mp3();
    const PlayerState &state = wired.state();
    w.menu().mnu365->trigger();
    QCOMPARE(mp3.state(), S::Playing);
    w.menu().mnuSetup->trigger(); // stops what plays
    QVERIFY(w.ui.fraSetup->isVisible());
    QCOMPARE(mp3.state(), S::Stopped);
    w.ui.Combo1->setFocus();
    QTest::keyClick(w.ui.Combo1, Qt::Key_Down); // 生 句 本: empty, and said so
    QCOMPARE(wired.dialogs.messages(), QStringList{emptyNotebookMessage()});
    QTest::keyClick(w.ui.Combo1, Qt::Key_Down); // 每日英语
    QCOMPARE(w.ui.Combo1->currentText(), QStringLiteral("每日英语"));
    QCOMPARE(w.sentenceList().count(), 6);
    QVERIFY(!w.sentenceList().NotebookMode);
    const QRect third = w.ui.ListView1->visualRect(w.sentenceList().index(2, SentenceList::Chinese));
    QTest::mouseClick(w.ui.ListView1->viewport(), Qt::LeftButton, {}, third.center()); // row 3 alone
    QCOMPARE(state.CurrentNumber, 3);
    QCOMPARE(mp3.position(), 200);
    QCOMPARE(state.EndLimit, 300);
    QCOMPARE(w.ui.ListView1->viewport()->cursor().shape(), Qt::BusyCursor);
    w.ui.Text1[0]->setText(QStringLiteral("2"));
    w.ui.Text1[1]->setText(QStringLiteral("3"));
    click(w.ui.Image1[0]); // the range
    QCOMPARE(state.RangeStart, 2);
    QCOMPARE(state.RangeEnd, 3);
    QCOMPARE(mp3.state(), S::Playing);
    QCOMPARE(mp3.position(), 100);
    QVERIFY(w.ui.fraMain->isVisible());
    w.menu().mnuSetup->trigger();
    click(w.ui.Image1[2]); // back
    QVERIFY(w.ui.fraMain->isVisible());
}

// The recorder's menu commands, its slider and its bar.
void TestTrainer::recorderControlsReachTheirCommands()
{
    WiredWindow wired;
    QVERIFY(wired.make());
    frmTrue &w = wired.window();
    MciDevice &mm = wired.trainer->MM();
    QCOMPARE(mm.FileName, wired.folder.app.file(u"Recorder.wav"));
    wired.dialogs.fileAnswers.push_back(wired.other);
    w.menu().mnuOpenRec->trigger();
    QCOMPARE(mm.FileName, wired.other);
    QCOMPARE(mm.Length(), std::optional<std::int32_t>(1200));
    const QString saved = wired.scratch.filePath(QStringLiteral("saved.wav"));
    wired.dialogs.fileAnswers.push_back(saved);
    w.menu().mnuSaveRecAs->trigger();
    QVERIFY(QFile::exists(saved));
    // Save writes where FileName points (an unchanged file onto itself is a no-op).
    const QString savedAgain = wired.scratch.filePath(QStringLiteral("saved again.wav"));
    mm.FileName = savedAgain;
    w.menu().mnuSaveRec->trigger();
    QVERIFY(QFile::exists(savedAgain));
    w.ui.sl->setMaximum(600); // the timer sets it to the length; halfway here
    w.ui.sl->setFocus();
    QTest::keyClick(w.ui.sl, Qt::Key_End); // seeks there and plays
    QCOMPARE(mm.mode(), MciDevice::Mode::Playing);
    QVERIFY(mm.Position().value_or(0) >= 600);
    auto *bar = w.findChild<RecorderBar *>();
    QVERIFY(bar);
    click(bar->button(RecorderBar::Stop));
    QCOMPARE(mm.mode(), MciDevice::Mode::Stopped);
    click(bar->button(RecorderBar::Play));
    QCOMPARE(mm.mode(), MciDevice::Mode::Playing);
    click(bar->button(RecorderBar::Pause));
    QCOMPARE(mm.mode(), MciDevice::Mode::Paused);
    click(bar->button(RecorderBar::ToStart));
    QCOMPARE(mm.Position(), std::optional<std::int32_t>(0));
    w.menu().mnuNewRec->trigger();
    QCOMPARE(mm.FileName, wired.folder.app.file(u"Recorder.wav"));
    w.menu().mnuCloseRec->trigger();
    QVERIFY(!mm.isOpen());
}

// The page's close button ends the program through the closing sequence.
void TestTrainer::pageCloseButtonEndsTheProgram()
{
    WiredWindow wired;
    QVERIFY(wired.make());
    frmTrue &w = wired.window();
    w.menu().mnuSetup->trigger();
    click(w.ui.Image1[1]);
    QCOMPARE(wired.ended, 1);
    QVERIFY(wired.dialogs.messages().isEmpty());
}

// A course file cut short in its fourth sentence, played by the real
// component: the learner is told which file ends early, and where.
void TestTrainer::cutShortCourseFile_isNamed()
{
    ProgramFolder folder;
    folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 6));
    QVERIFY(writeTone(folder.audio(QStringLiteral("365")), 350));
    QTemporaryDir scratch;
    ScriptedDialogs dialogs;
    const std::unique_ptr<Trainer> wired =
        wiredTrainer(folder, scratch, dialogs, scratch.filePath(QStringLiteral("out.wav")));
    Trainer &trainer = *wired;
    trainer.window().load();
    trainer.window().menu().mnu365->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(trainer.audioPlayer().state() == AudioPlayer::State::Stopped, 20000);
    QCOMPARE(dialogs.messages(), QStringList{QStringLiteral("声音文件“%1”在第4句处提前结束，文件可能不完整或已损坏。")
                                                 .arg(QDir::toNativeSeparators(folder.audio(QStringLiteral("365"))))});
}

void TestTrainer::lostSoundOutput_isToldOnce()
{
    ProgramFolder folder;
    QTemporaryDir scratch;
    ScriptedDialogs dialogs;
    const std::unique_ptr<Trainer> wired =
        wiredTrainer(folder, scratch, dialogs, scratch.filePath(QStringLiteral("o.wav")));
    Trainer &trainer = *wired;
    trainer.window().load();
    dialogs.calls.clear();
    Q_EMIT trainer.audioPlayer().OutputLost(QStringLiteral("the server went away"));
    QTRY_COMPARE(dialogs.calls.size(), 1);
    QVERIFY(dialogs.messages().first().contains(QStringLiteral("声音输出设备断开了")));
    // Whatever else the loss queued has run by now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(dialogs.calls.size(), 1);
}

QTEST_MAIN(TestTrainer)
#include "tst_trainer.moc"
