// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/mcidevice.h"
#include "recorder/recorder.h"
#include "recordertesting.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvalen;
using namespace orvalen::test;

// Recording from the sound server's 440 Hz microphone, playing back on its
// null output, saving, and the question before a take is thrown away.
class TestRecording : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fails the whole test case rather than skipping when the sound server is absent.
    void initTestCase();
    void init();
    void cleanup();

    void record_twoSeconds_savesTheTone();
    void record_insertsAtThePosition();
    void replay_positionsRiseToTheLength();
    void seekRecording_startsPlaybackAtTheSlider_data();
    void seekRecording_startsPlaybackAtTheSlider();
    void unsavedTake_isNotThrownAwayWithoutAsking_data();
    void unsavedTake_isNotThrownAwayWithoutAsking();
    void save_intoUnwritablePlace_saysSoAndLosesNothing();
    void save_whenTheFolderIsGone_keepsTakeAndNewRecordingWaits();
    void cancelledSaveAs_laterSaveGoesToTheFileNameBefore();
    void diskFillsWhileRecording_nothingIsLost_data();
    void diskFillsWhileRecording_nothingIsLost();

private:
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    // Records for about `ms` from the current position.
    void recordFor(int ms);
    // Counts the folders below the recovery folder; in these tests an unsaved take keeps one
    // there.
    int recoveryFolders() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_recovery;
    AppContext m_app;
    FakeRecorderView m_view;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<MciDevice> m_mm;
    std::unique_ptr<Recorder> m_rec;
};

// Both the default file and the saved takes use this rate.
constexpr int kRate = 22050;
// The default file: half a second of silence.
constexpr int kDefaultFrames = kRate / 2;

void TestRecording::initTestCase()
{
    if (!haveSoundServer())
        QFAIL("needs the sound server of the tests with an output and a microphone (scripts/sound-server.sh)");
}

void TestRecording::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_recovery = std::make_unique<QTemporaryDir>();
    m_app = testContext(m_dir->path());
    m_view = FakeRecorderView{};
    m_dialogs = ScriptedDialogs{};
    QVERIFY(writeWave(path("Recorder.wav"), kRate, 1, kDefaultFrames, [](auto) { return std::int16_t(0); }));
    // Only the recovery folder is set; the input keeps its default, which these tests record from.
    MciDevice::Setup setup;
    setup.recoveryFolder = m_recovery->path();
    m_mm = std::make_unique<MciDevice>(setup);
    m_rec = std::make_unique<Recorder>(*m_mm, m_view, m_dialogs, m_app);
    // Every test starts with the default file open at position 0.
    m_rec->PrepareRecorder();
    QVERIFY(m_mm->isOpen());
}

void TestRecording::cleanup()
{
    m_rec.reset();
    m_mm.reset();
}

int TestRecording::recoveryFolders() const
{
    return QDir(m_recovery->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

void TestRecording::recordFor(int ms)
{
    // Taken before recording, so the wait below counts only what this take adds.
    const int from = m_mm->Position().value_or(0);
    QVERIFY2(m_mm->setCommand("record"), qPrintable(m_mm->errorString()));
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Recording);
    // By what the microphone delivered, not the wall clock.
    QTRY_VERIFY_WITH_TIMEOUT(m_mm->Position().value_or(0) >= from + ms, ms + 10000);
    QVERIFY(m_mm->setCommand("stop"));
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Stopped);
}

void TestRecording::record_twoSeconds_savesTheTone()
{
    QVERIFY(m_mm->setCommand("record"));
    // Length and position run on while recording.
    QTRY_VERIFY_WITH_TIMEOUT(m_mm->Position().value_or(0) >= 1000, 10000);
    const int midway = m_mm->Position().value_or(0);
    // Both run on with the clock, so the second reading may be a little later.
    const int lengthMidway = m_mm->Length().value_or(0);
    // Length is the 500 ms default plus the take so far; read just after the position, it may be
    // up to 50 ms ahead.
    QVERIFY2(lengthMidway >= 500 + midway && lengthMidway <= 500 + midway + 50,
             qPrintable(QStringLiteral("%1 then %2").arg(midway).arg(lengthMidway)));
    QVERIFY(m_mm->hasUnsavedTake());
    QTRY_VERIFY_WITH_TIMEOUT(m_mm->Position().value_or(0) >= 2000, 10000);
    const int beforeStop = m_mm->Position().value_or(0);
    QVERIFY(m_mm->setCommand("stop"));
    // The take ends where it stood when stopped.
    const int take = m_mm->Position().value_or(0);
    QVERIFY2(take >= beforeStop && take <= beforeStop + 300,
             qPrintable(QStringLiteral("%1 then %2").arg(beforeStop).arg(take)));
    // After the stop, the length is exactly the take plus the 500 ms default file.
    QCOMPARE(m_mm->Length().value_or(0), take + 500);

    m_dialogs.fileAnswers.push_back(path("我的 录音.wav"));
    m_rec->SaveRecordingAs();
    QVERIFY2(m_dialogs.messages().isEmpty(), qPrintable(m_dialogs.messages().join('\n')));
    QVERIFY(!m_mm->hasUnsavedTake());
    // A successful save removes the take's recovery folder.
    QCOMPARE(recoveryFolders(), 0);

    const Pcm pcm = readWave(path("我的 录音.wav"));
    QCOMPARE(pcm.sampleRate, kRate);
    QCOMPARE(pcm.channels, 1);
    // The take comes first and the 11025 default frames follow, so the take's frames are the total
    // minus those.
    const std::int64_t takeFrames = pcm.frames() - kDefaultFrames;
    // The tolerance is 22050 / 100 = 220 frames, 10 ms; a 2000 ms take should give about 44100
    // frames.
    QVERIFY2(std::abs(takeFrames - std::int64_t(take) * kRate / 1000) <= kRate / 100,
             qPrintable(QString::number(takeFrames)));
    // The take is the microphone's tone; the default file's silence follows it.
    const double hz = toneFrequency(pcm, kRate / 10, takeFrames - kRate / 10);
    QVERIFY2(std::abs(hz - 440) < 5, qPrintable(QString::number(hz)));
    QVERIFY(rms(pcm, kRate / 10, takeFrames - kRate / 10) > 300);
    // The silence after the take is exact zeros.
    QCOMPARE(rms(pcm, takeFrames, pcm.frames()), 0.0);
    // The default file is untouched.
    QCOMPARE(readWave(path("Recorder.wav")).frames(), kDefaultFrames);
}

void TestRecording::record_insertsAtThePosition()
{
    // Recording starts at 250 ms, so the take goes into the middle of the default file.
    QVERIFY(m_mm->setCommand("seek250"));
    recordFor(800);
    const int take = m_mm->Position().value_or(0) - 250;
    m_rec->SaveRecording();
    QVERIFY(m_dialogs.messages().isEmpty());

    const Pcm pcm = readWave(path("Recorder.wav"));
    // 250 × 22050 = 5512500; adding 500 before dividing by 1000 gives 5513, rounding 5512.5 up.
    const std::int64_t at = (250 * kRate + 500) / 1000; // the nearest frame
    const std::int64_t takeFrames = pcm.frames() - kDefaultFrames;
    QVERIFY(std::abs(takeFrames - std::int64_t(take) * kRate / 1000) <= kRate / 100);
    QCOMPARE(rms(pcm, 0, at), 0.0);
    QVERIFY(rms(pcm, at + kRate / 10, at + takeFrames - kRate / 10) > 300);
    QCOMPARE(rms(pcm, at + takeFrames, pcm.frames()), 0.0);
    // The default file's silence resumes after the take: 11025 − 5513 = 5512 frames.
    QCOMPARE(pcm.frames() - takeFrames - at, std::int64_t(kDefaultFrames) - at);
}

void TestRecording::replay_positionsRiseToTheLength()
{
    recordFor(1500);
    const int length = m_mm->Length().value_or(0);
    // prev rewinds to 0 before playing the take back.
    QVERIFY(m_mm->setCommand("prev"));
    QCOMPARE(m_mm->Position(), std::optional<std::int32_t>(0));
    QVERIFY(m_mm->setCommand("play"));

    QList<int> seen;
    QElapsedTimer t;
    t.start();
    // The sound server may take a moment to start playing.
    while (m_mm->mode() == MciDevice::Mode::Playing && t.elapsed() < length + 5000) {
        seen << m_mm->Position().value_or(-1);
        QTest::qWait(50);
    }
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Stopped);
    QCOMPARE(m_mm->Position(), std::optional<std::int32_t>(length));
    QVERIFY2(seen.size() >= 10, qPrintable(QString::number(seen.size())));
    // Each sampled position is at least the previous one.
    for (int i = 1; i < seen.size(); ++i)
        QVERIFY2(seen[i] >= seen[i - 1], qPrintable(QStringLiteral("%1 then %2").arg(seen[i - 1]).arg(seen[i])));
    QVERIFY(seen.back() > length / 2);
    // Playing took about as long as the recording is.
    QVERIFY2(t.elapsed() >= length - 300, qPrintable(QString::number(t.elapsed())));
    // Play at the end starts over.
    QVERIFY(m_mm->setCommand("play"));
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Playing);
    QVERIFY(m_mm->Position().value_or(length) < length / 2);
}

void TestRecording::seekRecording_startsPlaybackAtTheSlider_data()
{
    QTest::addColumn<QString>("before");
    QTest::addRow("stopped") << "stop";
    QTest::addRow("playing") << "play";
    QTest::addRow("paused") << "pause";
}

void TestRecording::seekRecording_startsPlaybackAtTheSlider()
{
    QFETCH(QString, before);
    // Four seconds of stereo at 44100 Hz, so the slider's maximum becomes 4000.
    QVERIFY(writeWave(path("long.wav"), 44100, 2, 44100 * 4,
                      [](std::int64_t i) { return std::int16_t(2000 * std::sin(i * 0.05)); }));
    m_dialogs.fileAnswers.push_back(path("long.wav"));
    m_rec->OpenRecording();
    QVERIFY(m_mm->setCommand("play"));
    QTRY_VERIFY_WITH_TIMEOUT(m_mm->Position().value_or(0) >= 300, 10000);
    if (before == "pause" || before == "stop")
        QVERIFY(m_mm->setCommand(before));
    m_rec->RecorderTick();
    QCOMPARE(m_view.max, 4000);

    // Set directly, as a drag on the slider would.
    m_view.value = 2500; // the learner drags the slider
    m_rec->SeekRecording();

    QCOMPARE(m_mm->mode(), MciDevice::Mode::Playing);
    // SeekRecording starts playing from the slider value, whether the device was playing, paused
    // or stopped.
    QCOMPARE(m_mm->From(), 2500);
    QCOMPARE(m_mm->Command(), QStringLiteral("play"));
    const int first = m_mm->Position().value_or(0);
    // The first reading lies within 200 ms after 2500.
    QVERIFY2(first >= 2500 && first < 2700, qPrintable(QString::number(first)));
    QTRY_VERIFY(m_mm->Position().value_or(0) > 2700);
    m_rec->RecorderTick();
    QVERIFY(m_view.value > 2500);
    // Once past 2700 ms, the elapsed text shows three seconds.
    QCOMPARE(m_view.elapsed, QStringLiteral("00分03秒"));
}

void TestRecording::unsavedTake_isNotThrownAwayWithoutAsking_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("save");

    // Six rows: each of the three commands, with the take saved or thrown away.
    for (const char *c : {"new", "open", "close"}) {
        QTest::addRow("%s, saved", c) << c << true;
        QTest::addRow("%s, thrown away", c) << c << false;
    }
}

void TestRecording::unsavedTake_isNotThrownAwayWithoutAsking()
{
    QFETCH(QString, command);
    QFETCH(bool, save);
    QVERIFY(writeWave(path("other.wav"), kRate, 1, kRate, [](auto) { return std::int16_t(0); }));
    // Still recording when the command comes: the take so far counts.
    QVERIFY(m_mm->setCommand("record"));
    QTRY_VERIFY_WITH_TIMEOUT(m_mm->Position().value_or(0) >= 800, 10000);
    // While the take is unsaved, its folder is in the recovery folder.
    QCOMPARE(recoveryFolders(), 1);
    // The Yes or No given to the one question about the unsaved take.
    m_dialogs.messageAnswers.push_back(save ? MsgAnswer::Yes : MsgAnswer::No);

    if (command == "new") {
        m_rec->NewRecording();
    } else if (command == "open") {
        m_dialogs.fileAnswers.push_back(path("other.wav"));
        m_rec->OpenRecording();
    } else {
        m_rec->CloseRecording();
    }

    // Only message calls are counted, since open also shows a file dialog.
    const QList<ScriptedDialogs::Call> questions = [&] {
        QList<ScriptedDialogs::Call> out;
        for (const auto &c : m_dialogs.calls)
            if (c.kind == ScriptedDialogs::Call::Message)
                out << c;
        return out;
    }();
    // Exactly one question whatever the command, answered Yes or No.
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions.front().buttons, MsgButtons::YesNo);
    QCOMPARE(questions.front().caption, m_app.AppTitle);
    QVERIFY(questions.front().text.contains(QStringLiteral("还没有保存")));
    QVERIFY(!m_mm->hasUnsavedTake());
    // Either answer leaves no unsaved take and no recovery folder.
    QCOMPARE(recoveryFolders(), 0);
    const Pcm saved = readWave(path("Recorder.wav"));
    // About 800 ms were recorded, so a saved file holds more than the default plus half a second.
    if (save)
        QVERIFY2(saved.frames() > kDefaultFrames + kRate / 2, qPrintable(QString::number(saved.frames())));
    else
        QCOMPARE(saved.frames(), std::int64_t(kDefaultFrames));
    // new and open leave a file open, close does not.
    QCOMPARE(m_mm->isOpen(), command != "close");
}

void TestRecording::save_intoUnwritablePlace_saysSoAndLosesNothing()
{
    recordFor(700);
    // Kept, to show the failed save changes nothing of the take.
    const int length = m_mm->Length().value_or(0);
    // Root may write anywhere; nobody can write below a regular file.
    m_dialogs.fileAnswers.push_back(path("Recorder.wav/take.wav"));

    m_rec->SaveRecordingAs();

    const QStringList msgs = m_dialogs.messages();
    QCOMPARE(msgs.size(), 1);
    QVERIFY(msgs.front().startsWith(QStringLiteral("录音没有保存到")));
    // The message also says the recording was not lost.
    QVERIFY(msgs.front().contains(QStringLiteral("没有丢失")));
    QCOMPARE(m_dialogs.calls.back().icon, MsgIcon::Critical);
    QCOMPARE(m_dialogs.calls.back().caption, m_app.AppTitle);
    // The take, its length, the file name and its recovery folder all stay as they were.
    QVERIFY(m_mm->hasUnsavedTake());
    QCOMPARE(m_mm->Length().value_or(0), length);
    QCOMPARE(m_mm->FileName, m_app.AppDir + "Recorder.wav");
    QCOMPARE(recoveryFolders(), 1);

    m_dialogs.fileAnswers.push_back(path("take.wav"));
    m_rec->SaveRecordingAs();
    // The second save adds no message; the one counted is the earlier failure.
    QCOMPARE(m_dialogs.messages().size(), 1);
    const Pcm pcm = readWave(path("take.wav"));
    // The saved length in ms, frames × 1000 / 22050, matches the length before saving.
    QCOMPARE(pcm.frames() * 1000 / kRate, std::int64_t(length));
    // The take was recorded at position 0, so the tone comes before the default file's frames.
    QVERIFY(std::abs(toneFrequency(pcm, kRate / 10, pcm.frames() - kDefaultFrames - kRate / 10) - 440) < 5);
    QCOMPARE(recoveryFolders(), 0);
}

void TestRecording::save_whenTheFolderIsGone_keepsTakeAndNewRecordingWaits()
{
    QVERIFY(QDir(m_dir->path()).mkdir("lesson"));
    QVERIFY(writeWave(path("lesson/take.wav"), kRate, 1, kRate, [](auto) { return std::int16_t(0); }));
    m_dialogs.fileAnswers.push_back(path("lesson/take.wav"));
    m_rec->OpenRecording();
    recordFor(600);
    // The folder of the open file disappears after the take is recorded.
    QVERIFY(QDir(path("lesson")).removeRecursively());

    // New recording: the learner wants to save, the save fails, so nothing
    // else happens and the take stays.
    m_dialogs.messageAnswers.push_back(MsgAnswer::Yes);
    m_rec->NewRecording();

    const QStringList msgs = m_dialogs.messages();
    // The first message is the question and the second the failed save.
    QCOMPARE(msgs.size(), 2);
    QVERIFY(msgs.at(1).contains(QStringLiteral("不存在")));
    QVERIFY(m_mm->hasUnsavedTake());
    // The lesson file stays open, so the take can still be saved elsewhere.
    QCOMPARE(m_mm->openFile(), path("lesson/take.wav"));
    QCOMPARE(recoveryFolders(), 1);
}

void TestRecording::cancelledSaveAs_laterSaveGoesToTheFileNameBefore()
{
    recordFor(500);
    // No file answer is queued, so the dialog is cancelled.
    m_rec->SaveRecordingAs(); // cancelled
    QVERIFY(m_mm->hasUnsavedTake());
    // Saves to the default file the device held before the cancelled dialog.
    m_rec->SaveRecording();
    QVERIFY(m_dialogs.messages().isEmpty());
    QVERIFY(!m_mm->hasUnsavedTake());
    QVERIFY(readWave(path("Recorder.wav")).frames() > kDefaultFrames);
}

void TestRecording::diskFillsWhileRecording_nothingIsLost_data()
{
    QTest::addColumn<int>("fileSeconds");
    QTest::addColumn<bool>("fitsWithTake");

    // The disk takes 150 KB per file: the take stops when its raw file is
    // full (22 KB a second); the recording with the take still fits...
    QTest::addRow("recording still fits") << 0 << true;
    // ... or does not either, and the take waits for the next start.
    QTest::addRow("recording no longer fits") << 3 << false;
}

void TestRecording::diskFillsWhileRecording_nothingIsLost()
{
    QFETCH(int, fileSeconds);
    QFETCH(bool, fitsWithTake);
    // Row 0 keeps the default file's 11025 frames; row 3 writes 3 × 22050 = 66150 frames.
    const std::int64_t fileFrames = fileSeconds ? std::int64_t(fileSeconds) * kRate : kDefaultFrames;
    if (fileSeconds) {
        QVERIFY(writeWave(path("Recorder.wav"), kRate, 1, fileFrames, [](auto) { return std::int16_t(0); }));
        // Opens the larger file that was just written in place of the default one.
        m_rec->PrepareRecorder();
    }
    // Records every failed signal, whose first argument is the message text.
    QSignalSpy failures(m_mm.get(), &MciDevice::failed);
    {
        // With the limit on, recording stops by itself; the limit ends with this block.
        const FileSizeLimit full(150 * 1024);
        QVERIFY(m_mm->setCommand("record"));
        QTRY_COMPARE_WITH_TIMEOUT(m_mm->mode(), MciDevice::Mode::Stopped, 15000);
    }
    QCOMPARE(failures.size(), 1);
    const QString message = failures.front().front().toString();
    QVERIFY2(message.contains(QStringLiteral("磁盘可能已满")), qPrintable(message));
    // The message speaks of recovery at the next start only when the file with the take no longer
    // fits.
    QCOMPARE(message.contains(QStringLiteral("下次启动时可以恢复")), !fitsWithTake);
    // The file on disk keeps its frames whichever row runs.
    QCOMPARE(readWave(path("Recorder.wav")).frames(), fileFrames);
    const int recorded = m_mm->Position().value_or(0);

    if (!fitsWithTake) {
        // The next start offers it back.
        m_rec.reset();
        // A new device and Recorder over the same recovery folder, as at the next start; the last
        // three initialisers are empty.
        m_mm = std::make_unique<MciDevice>(MciDevice::Setup{m_recovery->path(), {}, {}, {}});
        m_rec = std::make_unique<Recorder>(*m_mm, m_view, m_dialogs, m_app);
        m_rec->PrepareRecorder();
        m_rec->OfferLeftTake();
        // Offering the left take is the only dialog.
        QCOMPARE(m_dialogs.calls.size(), 1);
    }
    QVERIFY(m_mm->hasUnsavedTake());
    // Length minus the file's own length in ms; for the default file 11025 × 1000 / 22050 = 500.
    const int takeMs = m_mm->Length().value_or(0) - int(fileFrames * 1000 / kRate);
    // At least 1.5 s of take, and no more than 100 ms short of the position where recording
    // stopped.
    QVERIFY2(takeMs >= 1500 && takeMs >= recorded - 100,
             qPrintable(QStringLiteral("%1 of %2").arg(takeMs).arg(recorded)));
    const int asked = m_dialogs.calls.size();
    m_rec->SaveRecording();
    // Saving the kept take asks nothing more.
    QCOMPARE(m_dialogs.calls.size(), asked);
    const Pcm pcm = readWave(path("Recorder.wav"));
    const std::int64_t take = pcm.frames() - fileFrames;
    // The take's tone is measured from 0.1 s in to 0.1 s before its end.
    QVERIFY(std::abs(toneFrequency(pcm, kRate / 10, take - kRate / 10) - 440) < 5);
}

QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
