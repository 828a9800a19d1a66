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
    explicit WatchedPlayback(QStringList &calls, bool openOk) : m_calls(calls), m_openOk(openOk) {}
    bool open(const QString &path) override
    {
        m_calls << QStringLiteral("open %1").arg(QFileInfo(path).fileName());
        m_open = m_openOk;
        return m_openOk;
    }
    void close() override { m_open = false; }
    bool play() override
    {
        m_calls << QStringLiteral("play");
        return m_open;
    }
    void pause() override {}
    bool seek(std::int64_t ms) override
    {
        m_calls << QStringLiteral("seek %1").arg(ms);
        return m_open;
    }
    std::int64_t lengthMs() const override { return 500; }
    std::int64_t positionMs() const override { return 0; }
    QString errorString() const override { return m_open ? QString() : QStringLiteral("解码器打不开"); }

private:
    QStringList &m_calls;
    bool m_openOk;
    bool m_open = false;
};

} // namespace

// The recorder commands against the real device, on files the tests make.
// Nothing here records, so no microphone is needed.
class TestRecorderCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
    QString path(const QString &name) const { return QDir(dir_->path()).filePath(name); }
    void makeDevice(MciDevice::Setup setup);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QTemporaryDir> recovery_;
    AppContext app_;
    FakeRecorderView view_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<MciDevice> mm_;
    std::unique_ptr<Recorder> rec_;
};

void TestRecorderCommands::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    recovery_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid() && recovery_->isValid());
    app_ = testContext(dir_->path());
    view_ = FakeRecorderView{};
    dialogs_ = ScriptedDialogs{};
    // Half a second of silence, like the default file the program ships.
    QVERIFY(writeWave(path("Recorder.wav"), 22050, 1, 11025, [](auto) { return std::int16_t(0); }));
    // Two seconds of a quiet 220 Hz tone.
    QVERIFY(writeWave(path("other.wav"), 44100, 2, 88200,
                      [](std::int64_t i) { return std::int16_t(3000 * std::sin(i * 2 * M_PI * 220 / 44100)); }));
    MciDevice::Setup setup;
    setup.recoveryFolder = recovery_->path();
    setup.input = QAudioDevice(); // no microphone
    makeDevice(setup);
}

void TestRecorderCommands::makeDevice(MciDevice::Setup setup)
{
    rec_.reset();
    mm_ = std::make_unique<MciDevice>(std::move(setup));
    rec_ = std::make_unique<Recorder>(*mm_, view_, dialogs_, app_);
    rec_->setClock([] { return QTime(14, 3, 5); });
}

void TestRecorderCommands::cleanup()
{
    rec_.reset();
    mm_.reset();
}

void TestRecorderCommands::prepareRecorder_opensDefaultFile()
{
    rec_->PrepareRecorder();
    QCOMPARE(mm_->FurtherSetting, 1);
    QCOMPARE(mm_->DeviceType, QStringLiteral("WaveAudio"));
    QCOMPARE(mm_->FileName, app_.AppDir + "Recorder.wav");
    QCOMPARE(mm_->Command(), QStringLiteral("open"));
    QVERIFY(mm_->isOpen());
    QCOMPARE(mm_->Length(), std::optional<std::int32_t>(500));
    QCOMPARE(mm_->Position(), std::optional<std::int32_t>(0));
    QVERIFY(mm_->canRecord());
    QVERIFY(dialogs_.calls.isEmpty());
}

void TestRecorderCommands::prepareRecorder_withoutDefaultFile_leavesDeviceClosedQuietly()
{
    QVERIFY(QFile::remove(path("Recorder.wav")));
    rec_->PrepareRecorder();
    QVERIFY(!mm_->isOpen());
    QCOMPARE(mm_->Length(), std::nullopt);
    QVERIFY(dialogs_.calls.isEmpty());
    // The window's later steps and the timer still work.
    rec_->RecorderTick();
    QCOMPARE(view_.elapsed, QStringLiteral("00分00秒"));
}

void TestRecorderCommands::openRecording_choosesDeviceTypeByLastThreeLetters_data()
{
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
    rec_->PrepareRecorder();
    QFile(path(file)).open(QIODevice::WriteOnly); // content does not matter here
    dialogs_.fileAnswers.push_back(path(file));

    rec_->OpenRecording();

    QCOMPARE(dialogs_.calls.front().kind, ScriptedDialogs::Call::OpenFile);
    QCOMPARE(dialogs_.calls.front().text, QStringLiteral("打开声音文件"));
    QCOMPARE(dialogs_.calls.front().caption,
             QStringLiteral("所有声音文件(*.wav,*.mid,*.avi,*.dat)|*.wav;*.mid;*.avi;*.dat"));
    QCOMPARE(mm_->DeviceType, deviceType);
    QCOMPARE(mm_->FileName, path(file));
    QCOMPARE(mm_->Command(), QStringLiteral("open"));
}

void TestRecorderCommands::cancelledDialogs_changeNothing()
{
    rec_->PrepareRecorder();
    dialogs_.fileAnswers.push_back(path("other.wav"));
    rec_->OpenRecording();
    QVERIFY(mm_->isOpen());
    QVERIFY(mm_->setCommand("seek700"));
    const QByteArray before = [&] {
        QFile f(path("other.wav"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QString type = mm_->DeviceType;
    dialogs_.clear();

    rec_->OpenRecording();   // cancelled
    rec_->SaveRecordingAs(); // cancelled

    QCOMPARE(dialogs_.calls.size(), 2);
    QCOMPARE(dialogs_.calls.at(1).kind, ScriptedDialogs::Call::SaveFile);
    QCOMPARE(mm_->DeviceType, type);
    QCOMPARE(mm_->FileName, path("other.wav"));
    QCOMPARE(mm_->openFile(), path("other.wav"));
    QVERIFY(mm_->isOpen());
    QCOMPARE(mm_->Position(), std::optional<std::int32_t>(700));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files).size(), 2);

    // A later save still goes to the file name from before.
    rec_->SaveRecording();
    QCOMPARE(dialogs_.messages(), QStringList());
    QFile f(path("other.wav"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestRecorderCommands::newRecording_afterOpen_returnsToDefaultFile()
{
    rec_->PrepareRecorder();
    dialogs_.fileAnswers.push_back(path("other.wav"));
    rec_->OpenRecording();
    QCOMPARE(mm_->DeviceType, QStringLiteral("WAVEAUDIO"));
    rec_->RecorderTick();
    view_.value = 1500;
    mm_->FurtherSetting = 7;

    rec_->NewRecording();

    QCOMPARE(mm_->FileName, app_.AppDir + "Recorder.wav");
    QCOMPARE(mm_->openFile(), app_.AppDir + "Recorder.wav");
    QCOMPARE(mm_->DeviceType, QStringLiteral("WaveAudio"));
    QCOMPARE(view_.value, 0);
    QCOMPARE(mm_->Length(), std::optional<std::int32_t>(500));
    QCOMPARE(mm_->FurtherSetting, 7); // not part of a new recording
    QVERIFY(dialogs_.messages().isEmpty());
}

void TestRecorderCommands::saveRecordingAs_writesTheFile()
{
    rec_->PrepareRecorder();
    dialogs_.fileAnswers.push_back(path("copy.wav"));
    rec_->SaveRecordingAs();

    const auto &call = dialogs_.calls.front();
    QCOMPARE(call.kind, ScriptedDialogs::Call::SaveFile);
    QCOMPARE(call.text, QStringLiteral("保存当前录音文件"));
    QCOMPARE(call.caption, QStringLiteral("声音文件(*.wav)|*.wav"));
    QVERIFY(call.confirmOverwrite);
    QCOMPARE(mm_->FileName, path("copy.wav"));
    const Pcm saved = readWave(path("copy.wav"));
    QCOMPARE(saved.sampleRate, 22050);
    QCOMPARE(saved.frames(), 11025);
    QVERIFY(dialogs_.messages().isEmpty());
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files).size(), 3);
}

void TestRecorderCommands::saveRecordingAs_failure_saysSoAndKeepsFileName_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    // The tests run as root, who may write into any folder: these fail for
    // everyone.
    QTest::addRow("folder that does not exist") << "gone/take.wav"
                                                << "不存在";
    QTest::addRow("folder that is a file") << "Recorder.wav/take.wav"
                                           << "不存在";
    QTest::addRow("target is a folder") << "."
                                        << "";
}

void TestRecorderCommands::saveRecordingAs_failure_saysSoAndKeepsFileName()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    rec_->PrepareRecorder();
    dialogs_.fileAnswers.push_back(path(target));

    rec_->SaveRecordingAs();

    QCOMPARE(dialogs_.calls.size(), 2);
    const auto &msg = dialogs_.calls.at(1);
    QCOMPARE(msg.kind, ScriptedDialogs::Call::Message);
    QCOMPARE(msg.caption, app_.AppTitle);
    QCOMPARE(msg.icon, MsgIcon::Critical);
    QVERIFY2(msg.text.startsWith(QStringLiteral("录音没有保存到")), qPrintable(msg.text));
    QVERIFY2(msg.text.contains(reason), qPrintable(msg.text));
    QCOMPARE(mm_->FileName, app_.AppDir + "Recorder.wav");
    QVERIFY(mm_->isOpen());
    QCOMPARE(readWave(path("Recorder.wav")).frames(), 11025);
}

void TestRecorderCommands::saveRecordingAs_whenWritingFails_leavesTheOldFileWhole()
{
    rec_->PrepareRecorder();
    dialogs_.fileAnswers.push_back(path("other.wav")); // 350 KB
    rec_->OpenRecording();
    QVERIFY(mm_->isOpen());
    const QByteArray old = [&] {
        QFile f(path("Recorder.wav"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    dialogs_.fileAnswers.push_back(path("Recorder.wav"));
    {
        const FileSizeLimit full(100 * 1024);
        rec_->SaveRecordingAs();
    }
    QCOMPARE(dialogs_.messages().size(), 1);
    QVERIFY2(dialogs_.messages().front().contains(QStringLiteral("写入文件时出错")),
             qPrintable(dialogs_.messages().front()));
    QFile f(path("Recorder.wav"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files).size(), 2);
    QCOMPARE(mm_->FileName, path("other.wav"));
}

void TestRecorderCommands::saveRecording_ofMidi_saysItCannot()
{
    QFile mid(path("tune.mid"));
    QVERIFY(mid.open(QIODevice::WriteOnly));
    mid.write(oneNoteMidi());
    mid.close();
    dialogs_.fileAnswers.push_back(path("tune.mid"));
    rec_->OpenRecording();
    QVERIFY(mm_->isOpen());

    rec_->SaveRecording();

    QCOMPARE(dialogs_.messages().size(), 1);
    QVERIFY(dialogs_.messages().front().contains(QStringLiteral("只能保存 WAV")));
    QCOMPARE(mid.size(), oneNoteMidi().size());
}

void TestRecorderCommands::recorderTick_showsLengthPositionAndTime()
{
    rec_->PrepareRecorder();
    dialogs_.fileAnswers.push_back(path("other.wav"));
    rec_->OpenRecording();
    QVERIFY(mm_->setCommand("seek1500"));

    rec_->RecorderTick();

    QCOMPARE(view_.max, 2000);
    QCOMPARE(view_.value, 1500);
    QCOMPARE(view_.elapsed, QStringLiteral("00分02秒"));
    QCOMPARE(view_.clock, timeOfDayText(QTime(14, 3, 5)));
    QVERIFY(view_.clock.contains(QStringLiteral("05")));
}

void TestRecorderCommands::recorderTick_withNothingOpen_keepsSlider()
{
    rec_->PrepareRecorder();
    rec_->RecorderTick();
    QVERIFY(mm_->setCommand("seek400"));
    rec_->RecorderTick();
    QCOMPARE(view_.value, 400);

    rec_->CloseRecording();
    rec_->RecorderTick();

    QCOMPARE(view_.max, 500);
    QCOMPARE(view_.value, 400);
    QCOMPARE(view_.elapsed, QStringLiteral("00分00秒"));
    QVERIFY(!view_.clock.isEmpty());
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
    mm_->DeviceType = "WaveAudio";
    mm_->FileName = path("other.wav");
    QVERIFY(mm_->setCommand("open"));
    QVERIFY(mm_->setCommand("seek1000"));

    QCOMPARE(mm_->setCommand(command), ok);
    QCOMPARE(mm_->errorString().isEmpty(), ok);
    QCOMPARE(mm_->Command(), command);
    QCOMPARE(mm_->Position(), std::optional<std::int32_t>(position));
    QCOMPARE(mm_->mode(), MciDevice::Mode::Stopped);
}

void TestRecorderCommands::badInput_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: a valid one-second WAV
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");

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
    brokenFmt.replace(12, 24, QByteArray(24, '\xff'));
    QByteArray noChannels = wav;
    noChannels[22] = 0;
    noChannels[23] = 0;

    QTest::addRow("broken fmt chunk") << "broken.wav" << brokenFmt << false << "无法打开";
    QTest::addRow("zero channels") << "nochan.wav" << noChannels << false << "无法打开";
    QTest::addRow("header only") << "short.wav" << wav.left(30) << false << "无法打开";
    QTest::addRow("zero bytes") << "empty.wav" << QByteArray("") << false << "文件是空的";
    QTest::addRow("text renamed") << "notes.wav" << QByteArray("Remember to practise.\n") << false
                                  << "不是可以识别的 WAV";
    QTest::addRow("text renamed .mid") << "notes.mid" << QByteArray("Remember to practise.\n") << false << "不是 MIDI";
    QTest::addRow("chinese and spaces") << "我的 录音 1.wav" << QByteArray() << true << "";
    QTest::addRow("missing file") << "nowhere.wav" << QByteArray("-") << false << "文件不存在";
}

void TestRecorderCommands::badInput()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    QFETCH(QString, message);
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
    rec_->PrepareRecorder();
    dialogs_.fileAnswers.push_back(path(file));

    rec_->OpenRecording();

    QCOMPARE(mm_->isOpen(), opens);
    if (opens) {
        QVERIFY(dialogs_.messages().isEmpty());
        QCOMPARE(mm_->Length(), std::optional<std::int32_t>(1000));
        QVERIFY(mm_->setCommand("play"));
        QTRY_VERIFY(mm_->Position().value_or(0) > 0);
        QVERIFY(mm_->setCommand("stop"));
        dialogs_.fileAnswers.push_back(path("另存 的 录音.wav"));
        rec_->SaveRecordingAs();
        QCOMPARE(readWave(path("另存 的 录音.wav")).frames(), 8000);
    } else {
        QCOMPARE(dialogs_.messages().size(), 1);
        QVERIFY2(dialogs_.messages().front().contains(message), qPrintable(dialogs_.messages().front()));
        // Which file, whatever went wrong with it.
        QVERIFY2(dialogs_.messages().front().contains(QDir::toNativeSeparators(path(file))),
                 qPrintable(dialogs_.messages().front()));
        QCOMPARE(dialogs_.calls.back().caption, app_.AppTitle);
        // The device is usable afterwards.
        rec_->NewRecording();
        QVERIFY(mm_->isOpen());
    }
}

void TestRecorderCommands::midi_playsThroughSoundfont()
{
    const QStringList fonts = defaultSoundFonts();
    if (std::none_of(fonts.begin(), fonts.end(), [](const QString &f) { return QFile::exists(f); }))
        QSKIP("no General MIDI soundfont installed");
    QFile mid(path("一个 音.MID"));
    QVERIFY(mid.open(QIODevice::WriteOnly));
    mid.write(oneNoteMidi());
    mid.close();
    rec_->PrepareRecorder();
    dialogs_.fileAnswers.push_back(mid.fileName());

    rec_->OpenRecording();

    QVERIFY2(dialogs_.messages().isEmpty(), qPrintable(dialogs_.messages().join('\n')));
    QCOMPARE(mm_->DeviceType, QStringLiteral("SEQUENCER"));
    QVERIFY(mm_->isOpen());
    // One second of note plus the ring-out.
    const int length = mm_->Length().value_or(0);
    QVERIFY2(length >= 1000 && length <= 2600, qPrintable(QString::number(length)));
    QVERIFY(!mm_->canRecord());
    QVERIFY(!mm_->setCommand("record"));
    QVERIFY(mm_->setCommand("seek500"));
    QVERIFY(mm_->setCommand("play"));
    QCOMPARE(mm_->mode(), MciDevice::Mode::Playing);
    QTRY_VERIFY(mm_->Position().value_or(0) > 600);

    // Without any soundfont the learner is told why.
    MciDevice::Setup setup;
    setup.recoveryFolder = recovery_->path();
    setup.soundFonts = {path("none.sf2")};
    makeDevice(setup);
    rec_->PrepareRecorder();
    dialogs_.clear();
    dialogs_.fileAnswers.push_back(mid.fileName());
    rec_->OpenRecording();
    QVERIFY(!mm_->isOpen());
    QCOMPARE(dialogs_.messages().size(), 1);
    QVERIFY(dialogs_.messages().front().contains(QStringLiteral("SoundFont")));
}

void TestRecorderCommands::soundTrack_ofVideoAndVcdFiles_plays_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("encode");
    QTest::addColumn<QString>("deviceType");

    const QStringList sine{"-f", "lavfi", "-i", "sine=frequency=330:duration=1.5:sample_rate=22050"};
    QTest::addRow("avi with pictures") << "影片 1.AVI"
                                       << sine + QStringList{"-f",       "lavfi",
                                                             "-i",       "color=c=blue:s=32x32:d=1.5:r=10",
                                                             "-c:v",     "mjpeg",
                                                             "-c:a",     "pcm_s16le",
                                                             "-shortest"}
                                       << "AVIVIDEO";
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
    p.start(ffmpeg, QStringList{"-hide_banner", "-loglevel", "error", "-y"} + encode + QStringList{path(file)});
    QVERIFY(p.waitForFinished() && p.exitCode() == 0);
    rec_->PrepareRecorder();
    dialogs_.fileAnswers.push_back(path(file));

    rec_->OpenRecording();

    QVERIFY2(dialogs_.messages().isEmpty(), qPrintable(dialogs_.messages().join('\n')));
    QCOMPARE(mm_->DeviceType, deviceType);
    const int length = mm_->Length().value_or(0);
    QVERIFY2(std::abs(length - 1500) < 60, qPrintable(QString::number(length)));
    QVERIFY(!mm_->canRecord());
    QVERIFY(mm_->setCommand("seek1000"));
    QVERIFY(mm_->setCommand("play"));
    QTRY_COMPARE(mm_->mode(), MciDevice::Mode::Stopped);
    QCOMPARE(mm_->Position(), std::optional<std::int32_t>(length));
    rec_->SaveRecording();
    QCOMPARE(dialogs_.messages().size(), 1);
}

void TestRecorderCommands::record_withoutMicrophone_saysSo()
{
    rec_->PrepareRecorder();
    QVERIFY(!mm_->setCommand("record"));
    QVERIFY(mm_->errorString().contains(QStringLiteral("没有找到麦克风")));
    QCOMPARE(mm_->mode(), MciDevice::Mode::Stopped);
    QVERIFY(!mm_->hasUnsavedTake());
    QVERIFY(QDir(recovery_->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // Playing still works.
    QVERIFY(mm_->setCommand("play"));
    QCOMPARE(mm_->mode(), MciDevice::Mode::Playing);
}

void TestRecorderCommands::leftTakeWithoutItsRecord_isSetAsideAndNamed()
{
    // Left by programs that ended: sound without its record (missing, or
    // unreadable), and a folder holding nothing recorded.
    const QDir root(recovery_->path());
    const QByteArray sound(3200, '\x11');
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
    leave("take-20260101-100000-000-13", QByteArray(), QByteArray(""));

    rec_->PrepareRecorder();
    rec_->OfferLeftTake();
    QStringList told = dialogs_.messages();
    told.sort();
    QCOMPARE(told.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString aside = root.filePath(i == 0 ? "unrecovered-take-20260101-080000-000-11"
                                                   : "unrecovered-take-20260101-090000-000-12");
        QVERIFY2(told[i].contains(QDir::toNativeSeparators(aside)), qPrintable(told[i]));
        QCOMPARE(QFile(aside + "/part-1.raw").size(), sound.size());
    }
    QCOMPARE(dialogs_.calls.first().caption, app_.AppTitle);
    QVERIFY(!root.exists("take-20260101-100000-000-13")); // nothing recorded: nothing to keep

    // Told once: the next start neither offers nor deletes them.
    dialogs_.clear();
    rec_->OfferLeftTake();
    QVERIFY(dialogs_.calls.isEmpty());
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
    setup.recoveryFolder = recovery_->path();
    setup.input = QAudioDevice();
    setup.playback = [&] { return std::make_unique<WatchedPlayback>(calls, playerOpens); };
    makeDevice(setup);

    rec_->PrepareRecorder();
    QVERIFY(mm_->isOpen());
    QCOMPARE(mm_->Length(), std::optional<std::int32_t>(500));
    QVERIFY(mm_->setCommand("seek250"));
    QCOMPARE(mm_->Position(), std::optional<std::int32_t>(250));
    QCOMPARE(calls, QStringList());

    QCOMPARE(mm_->setCommand("play"), playerOpens);
    if (playerOpens) {
        QCOMPARE(calls, (QStringList{"open Recorder.wav", "seek 250", "play"}));
        QCOMPARE(mm_->mode(), MciDevice::Mode::Playing);
    } else {
        QCOMPARE(calls, QStringList{"open Recorder.wav"});
        QVERIFY2(mm_->errorString().contains(QStringLiteral("解码器打不开")), qPrintable(mm_->errorString()));
        QCOMPARE(mm_->mode(), MciDevice::Mode::Stopped);
        // Nothing to sound, and no second try behind the learner's back.
        QVERIFY(mm_->setCommand("play"));
        QCOMPARE(calls.size(), 1);
    }
}

// Saving and rendering a MIDI file run on a worker while the caller's event
// loop goes on: the worker waits for a timer of the caller's thread to fire
// before it starts, which it never could if the caller's thread were held.
void TestRecorderCommands::slowWork_runsOnAWorkerWhileTheLoopTurns_data()
{
    QTest::addColumn<QString>("what");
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
    bool onAWorker = true;
    bool loopTurned = true;
    MciDevice::Setup setup;
    setup.recoveryFolder = recovery_->path();
    setup.input = QAudioDevice();
    setup.slowWork = [&](const QString &doing, const std::function<void()> &work) {
        said << doing;
        QThread *caller = QThread::currentThread();
        QSemaphore turned;
        QTimer::singleShot(0, [&turned] { turned.release(); });
        waitOnWorker(doing, [&] {
            onAWorker = onAWorker && QThread::currentThread() != caller;
            loopTurned = loopTurned && turned.tryAcquire(1, 30000);
            work();
        });
    };
    makeDevice(setup);
    if (midi) {
        QFile mid(path("note.mid"));
        QVERIFY(mid.open(QIODevice::WriteOnly));
        mid.write(oneNoteMidi());
        mid.close();
        mm_->DeviceType = QStringLiteral("Sequencer");
        mm_->FileName = mid.fileName();
        QVERIFY2(mm_->run(MciDevice::Action::Open), qPrintable(mm_->errorString()));
        QVERIFY(mm_->Length().value_or(0) >= 1000);
    } else {
        rec_->PrepareRecorder();
        mm_->FileName = path("saved.wav");
        QVERIFY2(mm_->run(MciDevice::Action::Save), qPrintable(mm_->errorString()));
        QCOMPARE(readWave(path("saved.wav")).frames(), std::int64_t(11025));
    }
    QCOMPARE(said, QStringList{what});
    QVERIFY(onAWorker);
    QVERIFY(loopTurned);
}

QTEST_GUILESS_MAIN(TestRecorderCommands)
#include "tst_recordercommands.moc"
