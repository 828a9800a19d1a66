// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/mcidevice.h"
#include "recorder/recorder.h"
#include "recordertesting.h"
#include "scripteddialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace orvalen;
using namespace orvalen::test;

// A take survives the program: killed while recording, or ended with the
// take unsaved, the next start offers it back.
class TestRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fails the whole run when no sound server is found, so no test runs without the output and
    // microphone it needs.
    void initTestCase();
    void init();

    void killedWhileRecording_nextStartOffersTheTake();
    void killedWhileRecording_declined_isGoneForGood();
    void endedWithUnsavedTake_nextStartOffersIt();
    void liveProgramsTake_isNotOffered();

private:
    // Joins a name onto this test's own temporary folder, so each file goes when the folder is
    // replaced.
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    // Starts a recording child and waits until it has recorded `ms`.
    // Gives the last position it reported.
    int startChildRecording(QProcess &child, int ms);

    // Both folders are created again in init() before each test, so nothing one test leaves
    // reaches the next. m_recovery is handed to the child and to the parent's devices as their
    // recovery folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_recovery;
};

// Half of this, 8000 frames, is half a second of audio: the 500 ms the length check allows for.
constexpr int kRate = 16000;

void TestRecovery::initTestCase()
{
    if (!haveSoundServer())
        QFAIL("needs the sound server of the tests with an output and a microphone (scripts/sound-server.sh)");
}

void TestRecovery::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_recovery = std::make_unique<QTemporaryDir>();
    // Writes half a second of mono silence into each file.
    QVERIFY(writeWave(path("Recorder.wav"), kRate, 1, kRate / 2, [](auto) { return std::int16_t(0); }));
    // The child records into this file, so its 500 ms of silence stand beside the take in the
    // checks of the first test.
    QVERIFY(writeWave(path("第 3 课.wav"), kRate, 1, kRate / 2, [](auto) { return std::int16_t(0); }));
}

int TestRecovery::startChildRecording(QProcess &child, int ms)
{
    // Runs this same binary again; main() sees "--record-child" and records instead of running
    // tests.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({"--record-child", m_recovery->path(), path("第 3 课.wav")});
    // Only stdout is parsed for positions; the child's stderr, where open or record errors go, is
    // passed through to ours.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    // Gives -1 when the child cannot start, which every caller's ">= ms" check rejects.
    if (!child.waitForStarted())
        return -1;
    int last = -1;
    QByteArray pending;
    QElapsedTimer t;
    t.start();
    // Stops at the first of three events: a reported position reaches ms, 20 s pass, or the child
    // exits. On the last two it gives whatever position was last seen.
    while (last < ms && t.elapsed() < 20000 && child.state() == QProcess::Running) {
        child.waitForReadyRead(200);
        // Output can arrive in pieces, so pending keeps a partial line until its newline comes.
        pending += child.readAllStandardOutput();
        while (pending.contains('\n')) {
            const int nl = pending.indexOf('\n');
            const QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            // For example, "pos 2600" sets last to 2600. Other lines are ignored.
            if (line.startsWith("pos "))
                last = line.mid(4).toInt();
        }
    }
    return last;
}

void TestRecovery::killedWhileRecording_nextStartOffersTheTake()
{
    QProcess child;
    const int recorded = startChildRecording(child, 2500);
    QVERIFY2(recorded >= 2500, qPrintable(QString::number(recorded)));
    child.kill(); // SIGKILL: no chance to clean up
    QVERIFY(child.waitForFinished());

    // The next start.
    AppContext app = testContext(m_dir->path());
    FakeRecorderView view;
    ScriptedDialogs dialogs;
    MciDevice::Setup setup;
    setup.recoveryFolder = m_recovery->path();
    MciDevice mm(setup);
    Recorder rec(mm, view, dialogs, app);
    rec.PrepareRecorder();
    // The answer is queued before OfferLeftTake, because the one message box that call shows takes
    // it.
    dialogs.messageAnswers.push_back(MsgAnswer::Yes);
    rec.OfferLeftTake();

    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls.front().buttons, MsgButtons::YesNo);
    QCOMPARE(dialogs.calls.front().caption, app.AppTitle);
    QVERIFY(dialogs.calls.front().text.contains(QStringLiteral("是否恢复这段录音")));
    QVERIFY(mm.hasUnsavedTake());
    QCOMPARE(mm.FileName, path("第 3 课.wav"));
    QCOMPARE(mm.DeviceType, QStringLiteral("WaveAudio"));
    // At most about a second of the take is lost.
    const int length = mm.Length().value_or(0);
    // For example, with recorded = 2600 the length must be at least 2100: the 500 ms already in
    // the file, plus the take, less up to a second lost.
    QVERIFY2(length >= 500 + recorded - 1000, qPrintable(QStringLiteral("%1 after %2").arg(length).arg(recorded)));

    rec.SaveRecording();
    QVERIFY2(dialogs.messages().size() == 1, qPrintable(dialogs.messages().join('\n')));
    QVERIFY(!mm.hasUnsavedTake());
    const Pcm pcm = readWave(path("第 3 课.wav"));
    // Converts frames to milliseconds, which must equal the reported length exactly.
    QCOMPARE(pcm.frames() * 1000 / kRate, std::int64_t(length));
    // The last half second of the saved file must be exact silence. The 1600 frames just before it
    // must carry a tone within 5 Hz of 440.
    const std::int64_t take = pcm.frames() - kRate / 2;
    QVERIFY(std::abs(toneFrequency(pcm, kRate / 10, take - kRate / 10) - 440) < 5);
    QCOMPARE(rms(pcm, take, pcm.frames()), 0.0);
    // Saving leaves no subfolder behind in the recovery folder.
    QVERIFY(QDir(m_recovery->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void TestRecovery::killedWhileRecording_declined_isGoneForGood()
{
    QProcess child;
    QVERIFY(startChildRecording(child, 1000) >= 1000);
    child.kill();
    QVERIFY(child.waitForFinished());

    AppContext app = testContext(m_dir->path());
    FakeRecorderView view;
    ScriptedDialogs dialogs;
    MciDevice::Setup setup;
    setup.recoveryFolder = m_recovery->path();
    MciDevice mm(setup);
    Recorder rec(mm, view, dialogs, app);
    rec.PrepareRecorder();
    dialogs.messageAnswers.push_back(MsgAnswer::No);
    rec.OfferLeftTake();

    QCOMPARE(dialogs.calls.size(), 1);
    QVERIFY(!mm.hasUnsavedTake());
    // After a decline the device falls back to Recorder.wav, and the child's file still holds its
    // 8000 silent frames.
    QCOMPARE(mm.FileName, app.AppDir + "Recorder.wav");
    QCOMPARE(readWave(path("第 3 课.wav")).frames(), kRate / 2);
    QVERIFY(QDir(m_recovery->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // A second offer shows no message, because the declined take no longer exists.
    rec.OfferLeftTake();
    QCOMPARE(dialogs.calls.size(), 1);
}

void TestRecovery::endedWithUnsavedTake_nextStartOffersIt()
{
    AppContext app = testContext(m_dir->path());
    FakeRecorderView view;
    ScriptedDialogs dialogs;
    MciDevice::Setup setup;
    setup.recoveryFolder = m_recovery->path();
    // Filled inside the block, before the device and recorder are destroyed with a take still
    // running.
    int length = 0;
    {
        // Two takes, the second still running when the program ends.
        MciDevice mm(setup);
        Recorder rec(mm, view, dialogs, app);
        rec.PrepareRecorder();
        QVERIFY(mm.setCommand("record"));
        // Polls for up to 10 s until 600 ms are recorded.
        QTRY_VERIFY_WITH_TIMEOUT(mm.Position().value_or(0) >= 600, 10000);
        QVERIFY(mm.setCommand("stop"));
        QVERIFY(mm.setCommand("record"));
        QTRY_VERIFY_WITH_TIMEOUT(mm.Position().value_or(0) >= 1200, 10000);
        length = mm.Length().value_or(0);
    }
    QVERIFY(length > 1200);

    MciDevice mm(setup);
    Recorder rec(mm, view, dialogs, app);
    rec.PrepareRecorder();
    rec.OfferLeftTake();
    QCOMPARE(dialogs.calls.size(), 1);
    QVERIFY(mm.hasUnsavedTake());
    // Up to 200 ms may be lost between reading the length and the end of the block.
    QVERIFY2(mm.Length().value_or(0) >= length - 200, qPrintable(QString::number(mm.Length().value_or(0))));
    QCOMPARE(mm.FileName, app.AppDir + "Recorder.wav");
}

void TestRecovery::liveProgramsTake_isNotOffered()
{
    QProcess child;
    QVERIFY(startChildRecording(child, 500) >= 500);

    MciDevice::Setup setup;
    setup.recoveryFolder = m_recovery->path();
    MciDevice mm(setup);
    // While the recording process is alive its take is not offered. It is found only once the
    // process is killed.
    QCOMPARE(mm.findLeftTake().has_value(), false);

    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(mm.findLeftTake().has_value());
}

// The child: records into the given file until it is killed, reporting its
// position every 100 ms.
static int recordChild(int argc, char **argv)
{
    // argv[2] is the recovery folder and argv[3] is the file to record into; main() has already
    // made sure both exist.
    QCoreApplication app(argc, argv);
    MciDevice::Setup setup;
    setup.recoveryFolder = QString::fromLocal8Bit(argv[2]);
    MciDevice mm(setup);
    mm.DeviceType = QStringLiteral("WaveAudio");
    mm.FileName = QString::fromLocal8Bit(argv[3]);
    // On failure the error goes to stderr, which the parent shows, and the child exits 1. The
    // parent then stops waiting because the child is no longer running.
    if (!mm.setCommand("open") || !mm.setCommand("record")) {
        std::fprintf(stderr, "%s\n", qPrintable(mm.errorString()));
        return 1;
    }
    QTimer report;
    // Prints -1 when no position is known. The flush sends each line through the pipe at once;
    // without it the parent could see nothing before the kill.
    QObject::connect(&report, &QTimer::timeout, [&] {
        std::printf("pos %d\n", mm.Position().value_or(-1));
        std::fflush(stdout);
    });
    report.start(100);
    // Runs until the parent kills the process.
    return app.exec();
}

int main(int argc, char **argv)
{
    // Only the child started by startChildRecording passes this flag.
    if (argc >= 4 && qstrcmp(argv[1], "--record-child") == 0)
        return recordChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
