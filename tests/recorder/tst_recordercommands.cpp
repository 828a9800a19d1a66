// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/mcidevice.h"
#include "recorder/recorder.h"
#include "recorder/soundplayback.h"
#include "recordertesting.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// A player that writes down what the device asks of it; openOk: whether it
// can open the file.
class WatchedPlayback : public SoundPlayback {
public:
    // Holds a reference to the caller's list, so that list must outlive the player; openOk fixes
    // the answer of every open call, and later play and seek calls succeed only if that open
    // succeeded.
    explicit WatchedPlayback(QStringList &calls, bool openOk) : m_calls(calls), m_openOk(openOk) {}
    bool open(const QString &path) override
    {
        // Logs only the file name, not its folder, so tests can compare against fixed entries such
        // as "open Recorder.wav" whatever the temporary folder is.
        m_calls << QStringLiteral("open %1").arg(QFileInfo(path).fileName());
        m_open = m_openOk;
        return m_openOk;
    }
    void close() override { m_open = false; }
    // Logs every request but reports success only while open, so after a refused open a play
    // request fails too.
    bool play() override
    {
        m_calls << QStringLiteral("play");
        return m_open;
    }
    void pause() override {}
    // The logged milliseconds let a test see which position the device handed over before play.
    bool seek(std::int64_t ms) override
    {
        m_calls << QStringLiteral("seek %1").arg(ms);
        return m_open;
    }
    // A fixed 500 ms, the same as the half-second default file, and a position that stays at 0:
    // the tests read length and position from the device, not from this player.
    std::int64_t lengthMs() const override { return 500; }
    std::int64_t positionMs() const override { return 0; }
    // Empty while open; otherwise the fixed decoder text that openWave_opensThePlayerOnlyToSound
    // expects to find in the device's error string.
    QString errorString() const override { return m_open ? QString() : QStringLiteral("解码器打不开"); }

private:
    QStringList &m_calls;
    bool m_openOk;
    // Set by open from m_openOk and cleared by close; play, seek and errorString all answer from
    // it.
    bool m_open = false;
};

} // namespace

// The recorder commands against the real device, on files the tests make.
// Nothing here records, so no microphone is needed.
class TestRecorderCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function, so each one gets new folders, a new view, new scripted
    // dialogs and a new device.
    void init();
    void cleanup();

    void prepareRecorder_opensDefaultFile();
    void prepareRecorder_withoutDefaultFile_leavesDeviceClosedQuietly();
    void openRecording_choosesDeviceTypeByLastThreeLetters_data();
    void openRecording_choosesDeviceTypeByLastThreeLetters();
    void cancelledDialogs_changeNothing();
    void newRecording_afterOpen_returnsToDefaultFile();
    void saveRecordingAs_writesTheFile();
    void saveRecordingAs_failure_saysSoAndKeepsFileName_data();
    void saveRecordingAs_failure_saysSoAndKeepsFileName();
    void saveRecordingAs_whenWritingFails_leavesTheOldFileWhole();
    void saveRecording_ofMidi_saysItCannot();
    void recorderTick_showsLengthPositionAndTime();
    void recorderTick_withNothingOpen_keepsSlider();
    void commands_data();
    void commands();
    void badInput_data();
    void badInput();
    void midi_playsThroughSoundfont();
    void soundTrack_ofVideoAndVcdFiles_plays_data();
    void soundTrack_ofVideoAndVcdFiles_plays();
    void record_withoutMicrophone_saysSo();
    void leftTakeWithoutItsRecord_isSetAsideAndNamed();
    void openWave_opensThePlayerOnlyToSound_data();
    void openWave_opensThePlayerOnlyToSound();
    void slowWork_runsOnAWorkerWhileTheLoopTurns_data();
    void slowWork_runsOnAWorkerWhileTheLoopTurns();

private:
    // Joins a name onto this test's temporary folder; names with sub-folders such as
    // "gone/take.wav" are kept as given.
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    // Replaces the device and the Recorder together, so a test can set up its own player,
    // soundfonts or slow-work hook.
    void makeDevice(MciDevice::Setup setup);

    // A QTemporaryDir removes its folder and contents when destroyed, so each new init drops the
    // previous test's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Kept apart from m_dir so tests can count the take folders the device leaves there without
    // the sound files getting in the way.
    std::unique_ptr<QTemporaryDir> m_recovery;
    AppContext m_app;
    FakeRecorderView m_view;
    ScriptedDialogs m_dialogs;
    // Recorder is built on a reference to this device, so m_rec has to be destroyed before m_mm is
    // reset or replaced.
    std::unique_ptr<MciDevice> m_mm;
    std::unique_ptr<Recorder> m_rec;
};

void TestRecorderCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_recovery = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid() && m_recovery->isValid());
    // Each new context points at this test's folder, so AppDir + "Recorder.wav" is the default
    // file the test writes below.
    m_app = testContext(m_dir->path());
    // Plain reassignment drops any calls, answers and view values left by the previous test.
    m_view = FakeRecorderView{};
    m_dialogs = ScriptedDialogs{};
    // Half a second of silence, like the default file the program ships.
    QVERIFY(writeWave(path("Recorder.wav"), 22050, 1, 11025, [](auto) { return std::int16_t(0); }));
    // Two seconds of a quiet 220 Hz tone.
    QVERIFY(writeWave(path("other.wav"), 44100, 2, 88200,
                      [](std::int64_t i) { return std::int16_t(3000 * std::sin(i * 2 * M_PI * 220 / 44100)); }));
    // Only the recovery folder and the input are set; the other fields keep the values Setup gives
    // them.
    MciDevice::Setup setup;
    setup.recoveryFolder = m_recovery->path();
    setup.input = QAudioDevice(); // no microphone
    makeDevice(setup);
}

void TestRecorderCommands::makeDevice(MciDevice::Setup setup)
{
    // The Recorder goes first because it refers to the old device; replacing m_mm first would
    // leave it holding a destroyed object.
    m_rec.reset();
    m_mm = std::make_unique<MciDevice>(std::move(setup));
    m_rec = std::make_unique<Recorder>(*m_mm, m_view, m_dialogs, m_app);
    // A fixed time of 14:03:05, so the clock text the tick writes is the same on every run.
    m_rec->setClock([] { return QTime(14, 3, 5); });
}

void TestRecorderCommands::cleanup()
{
    // Same order as makeDevice: the Recorder before the device it refers to.
    m_rec.reset();
    m_mm.reset();
}

void TestRecorderCommands::prepareRecorder_opensDefaultFile()
{
    m_rec->PrepareRecorder();
    QCOMPARE(m_mm->FurtherSetting, 1);
    QCOMPARE(m_mm->DeviceType, QStringLiteral("WaveAudio"));
    QCOMPARE(m_mm->FileName, m_app.AppDir + "Recorder.wav");
    QCOMPARE(m_mm->Command(), QStringLiteral("open"));
    QVERIFY(m_mm->isOpen());
    // 11025 frames at 22050 Hz is 500 ms; the position starts at the beginning.
    QCOMPARE(m_mm->Length(), std::optional<std::int32_t>(500));
    QCOMPARE(m_mm->Position(), std::optional<std::int32_t>(0));
    QVERIFY(m_mm->canRecord());
    // Opening the default file shows no dialog at all.
    QVERIFY(m_dialogs.calls.isEmpty());
}

void TestRecorderCommands::prepareRecorder_withoutDefaultFile_leavesDeviceClosedQuietly()
{
    // Without the default file, PrepareRecorder must still stay quiet and leave the device closed.
    QVERIFY(QFile::remove(path("Recorder.wav")));
    m_rec->PrepareRecorder();
    QVERIFY(!m_mm->isOpen());
    QCOMPARE(m_mm->Length(), std::nullopt);
    QVERIFY(m_dialogs.calls.isEmpty());
    // The window's later steps and the timer still work.
    m_rec->RecorderTick();
    // With nothing open the elapsed text shows zero minutes and zero seconds rather than staying
    // empty.
    QCOMPARE(m_view.elapsed, QStringLiteral("00分00秒"));
}

void TestRecorderCommands::openRecording_choosesDeviceTypeByLastThreeLetters_data()
{
    // The type comes from the last three letters, whatever their case, and is stored in upper
    // case; anything else leaves the "WaveAudio" that PrepareRecorder set, for example "k.cd"
    // (last three ".cd") and "midi" (last three "idi").
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("deviceType");

    QTest::addRow("wav") << "a.wav"
                         << "WAVEAUDIO";
    QTest::addRow("WAV") << "B.WAV"
                         << "WAVEAUDIO";
    QTest::addRow("mixed case wav") << "c.wAv"
                                    << "WAVEAUDIO";
    QTest::addRow("mid") << "d.mid"
                         << "SEQUENCER";
    QTest::addRow("MID") << "E.MID"
                         << "SEQUENCER";
    QTest::addRow("avi") << "f.avi"
                         << "AVIVIDEO";
    QTest::addRow("Avi") << "g.Avi"
                         << "AVIVIDEO";
    QTest::addRow("dat") << "h.dat"
                         << "DAT";
    QTest::addRow("DAT") << "I.DAT"
                         << "DAT";
    QTest::addRow("mp3 keeps the type") << "j.mp3"
                                        << "WaveAudio";
    QTest::addRow("two letters keep the type") << "k.cd"
                                               << "WaveAudio";
    QTest::addRow("no extension keeps the type") << "midi"
                                                 << "WaveAudio";
}

void TestRecorderCommands::openRecording_choosesDeviceTypeByLastThreeLetters()
{
    QFETCH(QString, file);
    QFETCH(QString, deviceType);
    m_rec->PrepareRecorder();
    // isOpen is not checked here, since an empty file may not open; only fields set before the
    // open are compared.
    QFile(path(file)).open(QIODevice::WriteOnly); // content does not matter here
    // The next file dialog returns this path; with nothing queued, a dialog counts as cancelled.
    m_dialogs.fileAnswers.push_back(path(file));

    m_rec->OpenRecording();

    QCOMPARE(m_dialogs.calls.front().kind, ScriptedDialogs::Call::OpenFile);
    QCOMPARE(m_dialogs.calls.front().text, QStringLiteral("打开声音文件"));
    QCOMPARE(m_dialogs.calls.front().caption,
             QStringLiteral("所有声音文件(*.wav,*.mid,*.avi,*.dat)|*.wav;*.mid;*.avi;*.dat"));
    QCOMPARE(m_mm->DeviceType, deviceType);
    QCOMPARE(m_mm->FileName, path(file));
    QCOMPARE(m_mm->Command(), QStringLiteral("open"));
}

void TestRecorderCommands::cancelledDialogs_changeNothing()
{
    m_rec->PrepareRecorder();
    m_dialogs.fileAnswers.push_back(path("other.wav"));
    m_rec->OpenRecording();
    QVERIFY(m_mm->isOpen());
    // A position that is not the start, to show that a cancelled dialog does not reopen or rewind
    // the file.
    QVERIFY(m_mm->setCommand("seek700"));
    // A snapshot of the file's bytes, to compare after the later SaveRecording.
    const QByteArray before = [&] {
        QFile f(path("other.wav"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QString type = m_mm->DeviceType;
    // Drops the earlier calls and queued answers, so the next two dialogs find no answer and count
    // as cancelled, and are the only calls counted.
    m_dialogs.clear();

    m_rec->OpenRecording();   // cancelled
    m_rec->SaveRecordingAs(); // cancelled

    // Only the two file dialogs: a cancelled dialog shows no message.
    QCOMPARE(m_dialogs.calls.size(), 2);
    QCOMPARE(m_dialogs.calls.at(1).kind, ScriptedDialogs::Call::SaveFile);
    QCOMPARE(m_mm->DeviceType, type);
    QCOMPARE(m_mm->FileName, path("other.wav"));
    QCOMPARE(m_mm->openFile(), path("other.wav"));
    QVERIFY(m_mm->isOpen());
    QCOMPARE(m_mm->Position(), std::optional<std::int32_t>(700));
    // Still only Recorder.wav and other.wav: nothing was written.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);

    // A later save still goes to the file name from before.
    m_rec->SaveRecording();
    QCOMPARE(m_dialogs.messages(), QStringList());
    QFile f(path("other.wav"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Nothing was recorded, so saving writes back the same bytes.
    QCOMPARE(f.readAll(), before);
}

void TestRecorderCommands::newRecording_afterOpen_returnsToDefaultFile()
{
    m_rec->PrepareRecorder();
    m_dialogs.fileAnswers.push_back(path("other.wav"));
    m_rec->OpenRecording();
    QCOMPARE(m_mm->DeviceType, QStringLiteral("WAVEAUDIO"));
    // The tick fills the slider from the open file; the value is then moved so NewRecording has to
    // set it back to 0.
    m_rec->RecorderTick();
    m_view.value = 1500;
    // A value the test sets, to show that NewRecording keeps it.
    m_mm->FurtherSetting = 7;

    m_rec->NewRecording();

    QCOMPARE(m_mm->FileName, m_app.AppDir + "Recorder.wav");
    QCOMPARE(m_mm->openFile(), m_app.AppDir + "Recorder.wav");
    QCOMPARE(m_mm->DeviceType, QStringLiteral("WaveAudio"));
    QCOMPARE(m_view.value, 0);
    QCOMPARE(m_mm->Length(), std::optional<std::int32_t>(500));
    QCOMPARE(m_mm->FurtherSetting, 7); // not part of a new recording
    QVERIFY(m_dialogs.messages().isEmpty());
}

void TestRecorderCommands::saveRecordingAs_writesTheFile()
{
    m_rec->PrepareRecorder();
    m_dialogs.fileAnswers.push_back(path("copy.wav"));
    m_rec->SaveRecordingAs();

    const auto &call = m_dialogs.calls.front();
    QCOMPARE(call.kind, ScriptedDialogs::Call::SaveFile);
    QCOMPARE(call.text, QStringLiteral("保存当前录音文件"));
    QCOMPARE(call.caption, QStringLiteral("声音文件(*.wav)|*.wav"));
    // The save dialog asks before overwriting an existing file.
    QVERIFY(call.confirmOverwrite);
    QCOMPARE(m_mm->FileName, path("copy.wav"));
    const Pcm saved = readWave(path("copy.wav"));
    // The copy keeps the default file's format: 22050 Hz and 11025 frames, the half second.
    QCOMPARE(saved.sampleRate, 22050);
    QCOMPARE(saved.frames(), 11025);
    QVERIFY(m_dialogs.messages().isEmpty());
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 3);
}

void TestRecorderCommands::saveRecordingAs_failure_saysSoAndKeepsFileName_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    // The tests run as root, who may write into any folder: these fail for
    // everyone.
    QTest::addRow("folder that does not exist") << "gone/take.wav"
                                                << "不存在";
    // The parent here is the regular default file, so no folder can be made or used below it.
    QTest::addRow("folder that is a file") << "Recorder.wav/take.wav"
                                           << "不存在";
    // The target is the test folder itself; its empty reason makes contains() true, so that row
    // checks only the opening of the message.
    QTest::addRow("target is a folder") << "."
                                        << "";
}

void TestRecorderCommands::saveRecordingAs_failure_saysSoAndKeepsFileName()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    m_rec->PrepareRecorder();
    m_dialogs.fileAnswers.push_back(path(target));

    m_rec->SaveRecordingAs();

    // Call 0 is the save dialog and call 1 the error message.
    QCOMPARE(m_dialogs.calls.size(), 2);
    const auto &msg = m_dialogs.calls.at(1);
    QCOMPARE(msg.kind, ScriptedDialogs::Call::Message);
    QCOMPARE(msg.caption, m_app.AppTitle);
    QCOMPARE(msg.icon, MsgIcon::Critical);
    QVERIFY2(msg.text.startsWith(QStringLiteral("录音没有保存到")), qPrintable(msg.text));
    QVERIFY2(msg.text.contains(reason), qPrintable(msg.text));
    // After the failure the device still names and holds the default file, still 11025 frames
    // long.
    QCOMPARE(m_mm->FileName, m_app.AppDir + "Recorder.wav");
    QVERIFY(m_mm->isOpen());
    QCOMPARE(readWave(path("Recorder.wav")).frames(), 11025);
}

void TestRecorderCommands::saveRecordingAs_whenWritingFails_leavesTheOldFileWhole()
{
    m_rec->PrepareRecorder();
    // 2 s × 44100 Hz × 2 channels × 2 bytes is 352800 bytes of samples, well past the 100 KB limit
    // set below.
    m_dialogs.fileAnswers.push_back(path("other.wav")); // 350 KB
    m_rec->OpenRecording();
    QVERIFY(m_mm->isOpen());
    const QByteArray old = [&] {
        QFile f(path("Recorder.wav"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Saving over Recorder.wav, which must survive the failed write unchanged.
    m_dialogs.fileAnswers.push_back(path("Recorder.wav"));
    {
        // The limit lasts only for this block, so only the save runs against it.
        const FileSizeLimit full(100 * 1024);
        m_rec->SaveRecordingAs();
    }
    // One message, for the failed write; the earlier open showed none.
    QCOMPARE(m_dialogs.messages().size(), 1);
    QVERIFY2(m_dialogs.messages().front().contains(QStringLiteral("写入文件时出错")),
             qPrintable(m_dialogs.messages().front()));
    QFile f(path("Recorder.wav"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    // Still only two files: no partly written file is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);
    // The failed save does not switch the device to the target name.
    QCOMPARE(m_mm->FileName, path("other.wav"));
}

void TestRecorderCommands::saveRecording_ofMidi_saysItCannot()
{
    QFile mid(path("tune.mid"));
    QVERIFY(mid.open(QIODevice::WriteOnly));
    mid.write(oneNoteMidi());
    mid.close();
    m_dialogs.fileAnswers.push_back(path("tune.mid"));
    // No PrepareRecorder first: the MIDI file is the first file opened.
    m_rec->OpenRecording();
    QVERIFY(m_mm->isOpen());

    m_rec->SaveRecording();

    QCOMPARE(m_dialogs.messages().size(), 1);
    QVERIFY(m_dialogs.messages().front().contains(QStringLiteral("只能保存 WAV")));
    // The file on disk has the same size as before, so the refused save did not write to it.
    QCOMPARE(mid.size(), oneNoteMidi().size());
}

void TestRecorderCommands::recorderTick_showsLengthPositionAndTime()
{
    m_rec->PrepareRecorder();
    m_dialogs.fileAnswers.push_back(path("other.wav"));
    m_rec->OpenRecording();
    QVERIFY(m_mm->setCommand("seek1500"));

    m_rec->RecorderTick();

    // 88200 frames at 44100 Hz give a 2000 ms maximum.
    QCOMPARE(m_view.max, 2000);
    QCOMPARE(m_view.value, 1500);
    // 1500 ms shows as 02 seconds, so the text does not simply drop the fraction of a second.
    QCOMPARE(m_view.elapsed, QStringLiteral("00分02秒"));
    QCOMPARE(m_view.clock, timeOfDayText(QTime(14, 3, 5)));
    // The seconds of the fixed 14:03:05 appear in the clock text.
    QVERIFY(m_view.clock.contains(QStringLiteral("05")));
}

void TestRecorderCommands::recorderTick_withNothingOpen_keepsSlider()
{
    m_rec->PrepareRecorder();
    m_rec->RecorderTick();
    // A tick after this seek moves the slider to 400, the value that must survive the close.
    QVERIFY(m_mm->setCommand("seek400"));
    m_rec->RecorderTick();
    QCOMPARE(m_view.value, 400);

    m_rec->CloseRecording();
    m_rec->RecorderTick();

    // With nothing open the tick leaves the slider's maximum and value as they were, shows zero
    // elapsed and still updates the clock.
    QCOMPARE(m_view.max, 500);
    QCOMPARE(m_view.value, 400);
    QCOMPARE(m_view.elapsed, QStringLiteral("00分00秒"));
    QVERIFY(!m_view.clock.isEmpty());
}

void TestRecorderCommands::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("position");

    // other.wav is open at 1000 ms and two seconds long.
    QTest::addRow("seek digits") << "seek1500" << true << 1500;
    QTest::addRow("seek upper case") << "SEEK250" << true << 250;
    QTest::addRow("seek 0") << "seek0" << true << 0;
    QTest::addRow("seek past the end") << "seek999999" << true << 2000;
    QTest::addRow("seek more digits than fit") << "seek99999999999999999999999" << true << 2000;
    QTest::addRow("seek without digits") << "seek" << false << 1000;
    QTest::addRow("seek with a blank") << "seek 500" << false << 1000;
    QTest::addRow("seek with letters") << "seek12a" << false << 1000;
    QTest::addRow("seek negative") << "seek-5" << false << 1000;
    QTest::addRow("seek full-width digits") << "seek１５" << false << 1000;
    QTest::addRow("prev") << "prev" << true << 0;
    QTest::addRow("next") << "Next" << true << 2000;
    QTest::addRow("pause while stopped") << "pause" << true << 1000;
    QTest::addRow("stop while stopped") << "stop" << true << 1000;
    QTest::addRow("unknown") << "eject" << false << 1000;
}

void TestRecorderCommands::commands()
{
    QFETCH(QString, command);
    QFETCH(bool, ok);
    QFETCH(int, position);
    // Fields are set directly and the file opened without the Recorder, so only the device's
    // command parsing is tested.
    m_mm->DeviceType = "WaveAudio";
    m_mm->FileName = path("other.wav");
    QVERIFY(m_mm->setCommand("open"));
    QVERIFY(m_mm->setCommand("seek1000"));

    QCOMPARE(m_mm->setCommand(command), ok);
    // An empty error string goes with success and a filled one with failure.
    QCOMPARE(m_mm->errorString().isEmpty(), ok);
    // Command() gives back the last text given, even a rejected one.
    QCOMPARE(m_mm->Command(), command);
    QCOMPARE(m_mm->Position(), std::optional<std::int32_t>(position));
    // No row starts playing, so every row ends stopped, pause included.
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Stopped);
}

void TestRecorderCommands::badInput_data()
{
    QTest::addColumn<QString>("file");
    // The content column also carries markers: a null array means a valid WAV written by the test,
    // a non-null empty one a zero-byte file, and "-" no file at all.
    QTest::addColumn<QByteArray>("content"); // empty: a valid one-second WAV
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");

    // A real one-second, 8000 Hz mono WAV made in a throwaway folder, so the broken rows start
    // from real header bytes.
    QByteArray wav;
    {
        QTemporaryDir tmp;
        const QString p = QDir(tmp.path()).filePath("w.wav");
        writeWave(p, 8000, 1, 8000, [](std::int64_t i) { return std::int16_t(i % 100 * 100); });
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        wav = f.readAll();
    }
    QByteArray brokenFmt = wav;
    // Bytes 12 to 35, the span the row calls the fmt chunk, are overwritten with 0xff.
    brokenFmt.replace(12, 24, QByteArray(24, '\xff'));
    QByteArray noChannels = wav;
    // Bytes 22 and 23, the little-endian field the row calls the channel count, are set to zero.
    noChannels[22] = 0;
    noChannels[23] = 0;

    QTest::addRow("broken fmt chunk") << "broken.wav" << brokenFmt << false << "无法打开";
    QTest::addRow("zero channels") << "nochan.wav" << noChannels << false << "无法打开";
    // 30 bytes ends inside the header, before any sound.
    QTest::addRow("header only") << "short.wav" << wav.left(30) << false << "无法打开";
    // QByteArray("") is empty but not null, so badInput writes a zero-byte file for it.
    QTest::addRow("zero bytes") << "empty.wav" << QByteArray("") << false << "文件是空的";
    QTest::addRow("text renamed") << "notes.wav" << QByteArray("Remember to practise.\n") << false
                                  << "不是可以识别的 WAV";
    QTest::addRow("text renamed .mid") << "notes.mid" << QByteArray("Remember to practise.\n") << false << "不是 MIDI";
    // QByteArray() is null, so a valid WAV is written under a name with Chinese characters and
    // spaces.
    QTest::addRow("chinese and spaces") << "我的 录音 1.wav" << QByteArray() << true << "";
    QTest::addRow("missing file") << "nowhere.wav" << QByteArray("-") << false << "文件不存在";
}

void TestRecorderCommands::badInput()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    // Both null and "" are empty, so this branch has to exclude null first; otherwise the
    // valid-WAV row would get an empty file.
    if (content.isEmpty() && !content.isNull()) {
        QFile f(path(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (content.isNull()) {
        QVERIFY(writeWave(path(file), 8000, 1, 8000, [](auto) { return std::int16_t(0); }));
    } else if (content != "-") {
        QFile f(path(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    m_rec->PrepareRecorder();
    m_dialogs.fileAnswers.push_back(path(file));

    m_rec->OpenRecording();

    QCOMPARE(m_mm->isOpen(), opens);
    if (opens) {
        QVERIFY(m_dialogs.messages().isEmpty());
        // 8000 frames at 8000 Hz is 1000 ms.
        QCOMPARE(m_mm->Length(), std::optional<std::int32_t>(1000));
        QVERIFY(m_mm->setCommand("play"));
        // Waits until playback has advanced, showing the file actually plays.
        QTRY_VERIFY(m_mm->Position().value_or(0) > 0);
        QVERIFY(m_mm->setCommand("stop"));
        m_dialogs.fileAnswers.push_back(path("另存 的 录音.wav"));
        m_rec->SaveRecordingAs();
        // The copy, saved under another name with spaces, keeps all 8000 frames.
        QCOMPARE(readWave(path("另存 的 录音.wav")).frames(), 8000);
    } else {
        QCOMPARE(m_dialogs.messages().size(), 1);
        QVERIFY2(m_dialogs.messages().front().contains(message), qPrintable(m_dialogs.messages().front()));
        // Which file, whatever went wrong with it.
        QVERIFY2(m_dialogs.messages().front().contains(QDir::toNativeSeparators(path(file))),
                 qPrintable(m_dialogs.messages().front()));
        QCOMPARE(m_dialogs.calls.back().caption, m_app.AppTitle);
        // The device is usable afterwards.
        m_rec->NewRecording();
        QVERIFY(m_mm->isOpen());
    }
}

void TestRecorderCommands::midi_playsThroughSoundfont()
{
    const QStringList fonts = defaultSoundFonts();
    // Skips unless at least one of the default soundfont paths exists.
    if (std::none_of(fonts.begin(), fonts.end(), [](const QString &f) { return QFile::exists(f); }))
        QSKIP("no General MIDI soundfont installed");
    QFile mid(path("一个 音.MID"));
    QVERIFY(mid.open(QIODevice::WriteOnly));
    mid.write(oneNoteMidi());
    mid.close();
    m_rec->PrepareRecorder();
    m_dialogs.fileAnswers.push_back(mid.fileName());

    m_rec->OpenRecording();

    QVERIFY2(m_dialogs.messages().isEmpty(), qPrintable(m_dialogs.messages().join('\n')));
    QCOMPARE(m_mm->DeviceType, QStringLiteral("SEQUENCER"));
    QVERIFY(m_mm->isOpen());
    // One second of note plus the ring-out.
    const int length = m_mm->Length().value_or(0);
    // Allows from 1000 to 2600 ms for the note and its ring-out.
    QVERIFY2(length >= 1000 && length <= 2600, qPrintable(QString::number(length)));
    // A sequencer cannot record, and a record command is refused.
    QVERIFY(!m_mm->canRecord());
    QVERIFY(!m_mm->setCommand("record"));
    QVERIFY(m_mm->setCommand("seek500"));
    QVERIFY(m_mm->setCommand("play"));
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Playing);
    // From 500 the position has to pass 600, so playing really starts at the seek position.
    QTRY_VERIFY(m_mm->Position().value_or(0) > 600);

    // Without any soundfont the learner is told why.
    MciDevice::Setup setup;
    setup.recoveryFolder = m_recovery->path();
    // The only soundfont listed does not exist, so opening the MIDI file must fail with a message
    // naming SoundFont.
    setup.soundFonts = {path("none.sf2")};
    makeDevice(setup);
    m_rec->PrepareRecorder();
    // Cleared after PrepareRecorder, so only the failed open's message is counted.
    m_dialogs.clear();
    m_dialogs.fileAnswers.push_back(mid.fileName());
    m_rec->OpenRecording();
    QVERIFY(!m_mm->isOpen());
    QCOMPARE(m_dialogs.messages().size(), 1);
    QVERIFY(m_dialogs.messages().front().contains(QStringLiteral("SoundFont")));
}

void TestRecorderCommands::soundTrack_ofVideoAndVcdFiles_plays_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("encode");
    QTest::addColumn<QString>("deviceType");

    // A 1.5 second 330 Hz tone at 22050 Hz, generated as an input; each row adds its own encoding.
    const QStringList sine{"-f", "lavfi", "-i", "sine=frequency=330:duration=1.5:sample_rate=22050"};
    QTest::addRow("avi with pictures") << "影片 1.AVI"
                                       << sine + QStringList{"-f",       "lavfi",
                                                             "-i",       "color=c=blue:s=32x32:d=1.5:r=10",
                                                             "-c:v",     "mjpeg",
                                                             "-c:a",     "pcm_s16le",
                                                             "-shortest"}
                                       << "AVIVIDEO";
    // The tone encoded as MP2 in an MPEG container, saved with the .dat ending.
    QTest::addRow("vcd mpeg file") << "track.dat" << sine + QStringList{"-c:a", "mp2", "-f", "mpeg"} << "DAT";
}

void TestRecorderCommands::soundTrack_ofVideoAndVcdFiles_plays()
{
    QFETCH(QString, file);
    QFETCH(QStringList, encode);
    QFETCH(QString, deviceType);
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        QSKIP("the ffmpeg program makes these files");
    QProcess p;
    // Global options first, then the row's inputs and codecs, with the output path last as ffmpeg
    // expects.
    p.start(ffmpeg, QStringList{"-hide_banner", "-loglevel", "error", "-y"} + encode + QStringList{path(file)});
    QVERIFY(p.waitForFinished() && p.exitCode() == 0);
    m_rec->PrepareRecorder();
    m_dialogs.fileAnswers.push_back(path(file));

    m_rec->OpenRecording();

    QVERIFY2(m_dialogs.messages().isEmpty(), qPrintable(m_dialogs.messages().join('\n')));
    QCOMPARE(m_mm->DeviceType, deviceType);
    const int length = m_mm->Length().value_or(0);
    // The measured length must be within 60 ms of the 1.5 second tone.
    QVERIFY2(std::abs(length - 1500) < 60, qPrintable(QString::number(length)));
    QVERIFY(!m_mm->canRecord());
    QVERIFY(m_mm->setCommand("seek1000"));
    QVERIFY(m_mm->setCommand("play"));
    // Played from 1000 ms, the track runs to its end and stops by itself.
    QTRY_COMPARE(m_mm->mode(), MciDevice::Mode::Stopped);
    // After stopping at the end, the position equals the length.
    QCOMPARE(m_mm->Position(), std::optional<std::int32_t>(length));
    m_rec->SaveRecording();
    // Saving a non-WAV recording gives one message instead of writing.
    QCOMPARE(m_dialogs.messages().size(), 1);
}

void TestRecorderCommands::record_withoutMicrophone_saysSo()
{
    m_rec->PrepareRecorder();
    QVERIFY(!m_mm->setCommand("record"));
    QVERIFY(m_mm->errorString().contains(QStringLiteral("没有找到麦克风")));
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Stopped);
    // A refused record leaves no take and makes no folder in the recovery folder.
    QVERIFY(!m_mm->hasUnsavedTake());
    QVERIFY(QDir(m_recovery->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // Playing still works.
    QVERIFY(m_mm->setCommand("play"));
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Playing);
}

void TestRecorderCommands::leftTakeWithoutItsRecord_isSetAsideAndNamed()
{
    // Left by programs that ended: sound without its record (missing, or
    // unreadable), and a folder holding nothing recorded.
    const QDir root(m_recovery->path());
    // 3200 bytes of raw sound for the two takes that hold sound.
    const QByteArray sound(3200, '\x11');
    // A null record writes no session.json at all; a non-null one is written as given, however
    // broken.
    const auto leave = [&](const QString &name, const QByteArray &record, const QByteArray &raw) {
        QVERIFY(root.mkpath(name));
        if (!record.isNull()) {
            QFile f(root.filePath(name + "/session.json"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(record);
        }
        QFile take(root.filePath(name + "/part-1.raw"));
        QVERIFY(take.open(QIODevice::WriteOnly));
        take.write(raw);
    };
    leave("take-20260101-080000-000-11", QByteArray(), sound);
    leave("take-20260101-090000-000-12", "{ not json", sound);
    // The third take has a zero-byte raw file: nothing recorded.
    leave("take-20260101-100000-000-13", QByteArray(), QByteArray(""));

    m_rec->PrepareRecorder();
    m_rec->OfferLeftTake();
    // Sorted, so index 0 and 1 line up with the folder names below.
    QStringList told = m_dialogs.messages();
    told.sort();
    QCOMPARE(told.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Each take kept is renamed with the "unrecovered-" prefix, and its message names the new
        // folder.
        const QString aside = root.filePath(i == 0 ? "unrecovered-take-20260101-080000-000-11"
                                                   : "unrecovered-take-20260101-090000-000-12");
        QVERIFY2(told[i].contains(QDir::toNativeSeparators(aside)), qPrintable(told[i]));
        // The raw sound is moved whole, all 3200 bytes.
        QCOMPARE(QFile(aside + "/part-1.raw").size(), sound.size());
    }
    QCOMPARE(m_dialogs.calls.first().caption, m_app.AppTitle);
    QVERIFY(!root.exists("take-20260101-100000-000-13")); // nothing recorded: nothing to keep

    // Told once: the next start neither offers nor deletes them.
    m_dialogs.clear();
    // Renamed folders are neither offered again nor deleted.
    m_rec->OfferLeftTake();
    QVERIFY(m_dialogs.calls.isEmpty());
    QVERIFY(QFile::exists(root.filePath("unrecovered-take-20260101-080000-000-11/part-1.raw")));
}

void TestRecorderCommands::openWave_opensThePlayerOnlyToSound_data()
{
    QTest::addColumn<bool>("playerOpens");
    QTest::addRow("the player opens it") << true;
    QTest::addRow("the player cannot open it") << false;
}

// The wave file opened at start shows its length from its header: the
// player (and the decoding libraries behind it) is not opened until the
// recording is first played.
void TestRecorderCommands::openWave_opensThePlayerOnlyToSound()
{
    QFETCH(bool, playerOpens);
    QStringList calls;
    MciDevice::Setup setup;
    setup.recoveryFolder = m_recovery->path();
    setup.input = QAudioDevice();
    // The device builds its player through this factory, so every request goes into calls.
    setup.playback = [&] { return std::make_unique<WatchedPlayback>(calls, playerOpens); };
    makeDevice(setup);

    m_rec->PrepareRecorder();
    QVERIFY(m_mm->isOpen());
    QCOMPARE(m_mm->Length(), std::optional<std::int32_t>(500));
    QVERIFY(m_mm->setCommand("seek250"));
    QCOMPARE(m_mm->Position(), std::optional<std::int32_t>(250));
    // Opening and seeking read only the WAV header: the player has not been asked for anything
    // yet.
    QCOMPARE(calls, QStringList());

    QCOMPARE(m_mm->setCommand("play"), playerOpens);
    if (playerOpens) {
        // The player is opened only at play, then told the 250 ms position, then told to play.
        QCOMPARE(calls, (QStringList{"open Recorder.wav", "seek 250", "play"}));
        QCOMPARE(m_mm->mode(), MciDevice::Mode::Playing);
    } else {
        // The failed open is the only call; the player's error text comes through the device's
        // error string.
        QCOMPARE(calls, QStringList{"open Recorder.wav"});
        QVERIFY2(m_mm->errorString().contains(QStringLiteral("解码器打不开")), qPrintable(m_mm->errorString()));
        QCOMPARE(m_mm->mode(), MciDevice::Mode::Stopped);
        // Nothing to sound, and no second try behind the learner's back.
        QVERIFY(m_mm->setCommand("play"));
        // The second play does not open the player again.
        QCOMPARE(calls.size(), 1);
    }
}

// Saving and rendering a MIDI file run on a worker while the caller's event
// loop goes on: the worker waits for a timer of the caller's thread to fire
// before it starts, which it never could if the caller's thread were held.
void TestRecorderCommands::slowWork_runsOnAWorkerWhileTheLoopTurns_data()
{
    QTest::addColumn<QString>("what");
    // The label the slow-work hook must receive; the row is the MIDI one when the label contains
    // "MIDI".
    QTest::addRow("save") << QStringLiteral("正在保存录音…");
    QTest::addRow("midi") << QStringLiteral("正在把 MIDI 文件变成声音…");
}

void TestRecorderCommands::slowWork_runsOnAWorkerWhileTheLoopTurns()
{
    QFETCH(QString, what);
    const bool midi = what.contains(QStringLiteral("MIDI"));
    const QStringList fonts = defaultSoundFonts();
    if (midi && std::none_of(fonts.begin(), fonts.end(), [](const QString &f) { return QFile::exists(f); }))
        QSKIP("no General MIDI soundfont installed");
    QStringList said;
    // Both start true and are combined with &&, so a single failing check stays false.
    bool onAWorker = true;
    bool loopTurned = true;
    MciDevice::Setup setup;
    setup.recoveryFolder = m_recovery->path();
    setup.input = QAudioDevice();
    // Stands in for the device's slow-work handling: it records the label and runs the work
    // through waitOnWorker.
    setup.slowWork = [&](const QString &doing, const std::function<void()> &work) {
        said << doing;
        QThread *caller = QThread::currentThread();
        // Released only by a zero-delay timer of the caller's thread, which fires only once that
        // thread's event loop runs.
        QSemaphore turned;
        QTimer::singleShot(0, [&turned] { turned.release(); });
        waitOnWorker(doing, [&] {
            onAWorker = onAWorker && QThread::currentThread() != caller;
            // The worker waits up to 30 s for that timer; if the caller's thread were held, the
            // wait would run out and loopTurned would turn false.
            loopTurned = loopTurned && turned.tryAcquire(1, 30000);
            // The work runs whatever the checks found, so the device still finishes its open or
            // save.
            work();
        });
    };
    makeDevice(setup);
    if (midi) {
        QFile mid(path("note.mid"));
        QVERIFY(mid.open(QIODevice::WriteOnly));
        mid.write(oneNoteMidi());
        mid.close();
        // The device is driven directly through run(Action::Open), without the Recorder's dialogs.
        m_mm->DeviceType = QStringLiteral("Sequencer");
        m_mm->FileName = mid.fileName();
        QVERIFY2(m_mm->run(MciDevice::Action::Open), qPrintable(m_mm->errorString()));
        QVERIFY(m_mm->Length().value_or(0) >= 1000);
    } else {
        m_rec->PrepareRecorder();
        // Save writes the open default file to this new name; its 11025 frames show the whole file
        // arrived.
        m_mm->FileName = path("saved.wav");
        QVERIFY2(m_mm->run(MciDevice::Action::Save), qPrintable(m_mm->errorString()));
        QCOMPARE(readWave(path("saved.wav")).frames(), std::int64_t(11025));
    }
    // Exactly one slow piece of work, with the expected label.
    QCOMPARE(said, QStringList{what});
    QVERIFY(onAWorker);
    QVERIFY(loopTurned);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestRecorderCommands)
#include "tst_recordercommands.moc"
