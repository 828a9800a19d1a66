// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The component on the real sound server, heard at the server's monitor:
// after hundreds of restarts of every kind a sentence still arrives whole,
// without gaps, at real-time pace, through one stream; a busy window is not
// heard; a server that goes away and comes back is told once and then works.
#include "player/engine/audioplayer.h"
#include "player/engine/positionunits.h"
#include "player/engine/pulseoutput.h"
#include "player/engine/silentclockoutput.h"
#include "soundfixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <tuple>

using namespace orvalen;
using namespace orvalen::test;

namespace {

constexpr int kRate = 44100;

// Three sentences of steady tones, each 2 s, with 0.5 s of silence before the
// first; sentence k sounds at its own pitch so the monitor tells them apart.
struct Sentence {
    std::int32_t start; // units
    std::int32_t end;
    double hz;
};
const Sentence kSentences[] = {{50, 250, 330.0}, {250, 450, 440.0}, {450, 650, 550.0}};
constexpr std::int32_t kFileUnits = 700;

bool writeCourse(const QString &path)
{
    Pcm pcm(std::size_t(framesAtUnit(kFileUnits, kRate)), 0);
    for (const Sentence &s : kSentences)
        for (std::int64_t f = framesAtUnit(s.start, kRate); f < framesAtUnit(s.end, kRate); ++f)
            pcm[std::size_t(f)] =
                std::int16_t(std::lround(8000.0 * std::sin(2 * std::numbers::pi * s.hz * double(f) / kRate)));
    return writeSound(path, pcm, kRate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

// Records the server's monitor (what the speakers get) as 16-bit mono.
class MonitorCapture {
public:
    bool start()
    {
        m_process.setProgram(findProgram(QStringLiteral("parec")));
        m_process.setArguments({QStringLiteral("--device=speakers.monitor"), QStringLiteral("--format=s16le"),
                                QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
                                QStringLiteral("--latency-msec=20"), QStringLiteral("--raw")});
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_bytes += m_process.readAllStandardOutput(); });
        m_process.start();
        if (!m_process.waitForStarted(3000))
            return false;
        // The recording stream runs (its first blocks have come) before
        // anything plays.
        return QTest::qWaitFor([this] { return m_bytes.size() >= kSettledBytes; }, 10000);
    }
    Pcm stop()
    {
        // What the speakers got last is in: 200 ms more of the monitor. If
        // it never comes, the checks on what did come say what is missing.
        const qsizetype until = m_bytes.size() + kTailBytes;
        static_cast<void>(QTest::qWaitFor([&] { return m_bytes.size() >= until; }, 10000));
        m_process.terminate();
        m_process.waitForFinished(3000);
        m_bytes += m_process.readAllStandardOutput();
        Pcm pcm(std::size_t(m_bytes.size() / 2));
        std::memcpy(pcm.data(), m_bytes.constData(), pcm.size() * 2);
        return pcm;
    }

private:
    static constexpr qsizetype kSettledBytes = kRate * 3 / 10 * 2; // 300 ms of samples
    static constexpr qsizetype kTailBytes = kRate / 5 * 2;         // 200 ms
    QProcess m_process;
    QByteArray m_bytes;
};

// Where sound is: 5 ms windows whose level is above a tenth of the tone's.
struct Heard {
    std::int64_t first = -1;     // frame of the first sounding window
    std::int64_t last = -1;      // frame after the last sounding window
    std::int64_t longestGap = 0; // frames of silence between the two
    double hz = 0;               // pitch from zero crossings over the sounding span
};

Heard analyse(const Pcm &pcm)
{
    Heard h;
    const std::int64_t window = kRate / 200;
    std::int64_t gapStart = -1;
    for (std::int64_t w = 0; w + window <= std::int64_t(pcm.size()); w += window) {
        double energy = 0;
        for (std::int64_t i = w; i < w + window; ++i)
            energy += double(pcm[std::size_t(i)]) * pcm[std::size_t(i)];
        const bool sounding = std::sqrt(energy / double(window)) > 8000.0 / std::numbers::sqrt2 / 10.0;
        if (sounding) {
            if (h.first < 0)
                h.first = w;
            else if (gapStart >= 0)
                h.longestGap = std::max(h.longestGap, w - gapStart);
            gapStart = -1;
            h.last = w + window;
        } else if (h.first >= 0 && gapStart < 0) {
            gapStart = w;
        }
    }
    if (h.first >= 0) {
        int crossings = 0;
        for (std::int64_t i = h.first + 1; i < h.last; ++i)
            if ((pcm[std::size_t(i - 1)] < 0) != (pcm[std::size_t(i)] < 0))
                ++crossings;
        h.hz = crossings / 2.0 / (double(h.last - h.first) / kRate);
    }
    return h;
}

// A private sound server of this test's own, which it can stop and start.
class OwnServer {
public:
    OwnServer() { m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path()); }
    ~OwnServer() { stop(); }
    QString runtimeDir() const { return m_dir.path(); }
    bool start()
    {
        if (!run(findProgram(QStringLiteral("pulseaudio")),
                 {QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                  QStringLiteral("--load=module-native-protocol-unix"),
                  QStringLiteral("--load=module-null-sink sink_name=speakers")}))
            return false;
        for (int i = 0; i < 100; ++i) {
            if (run(findProgram(QStringLiteral("pactl")), {QStringLiteral("info")}))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    void stop() { run(findProgram(QStringLiteral("pulseaudio")), {QStringLiteral("--kill")}); }

private:
    bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QTemporaryDir m_dir;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
};

int programStreamsAtServer()
{
    QProcess pactl;
    pactl.start(findProgram(QStringLiteral("pactl")),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    pactl.waitForFinished(5000);
    return int(pactl.readAllStandardOutput().count('\n'));
}

// Plays sentence k as the sentence player does (seek, limit, play, pause at
// the first position past its end) and waits until it has paused.
bool playSentence(AudioPlayer &player, const Sentence &s, const std::function<void()> &whilePlaying = {})
{
    bool paused = false;
    const auto connection = QObject::connect(&player, &AudioComponent::PositionChanged, &player, [&](std::int32_t p) {
        if (p > s.end && !paused) {
            player.Pause();
            paused = true;
        }
    });
    player.setEndLimit(s.end);
    const bool started = player.Seek(s.start) && player.Play();
    if (started && whilePlaying)
        whilePlaying();
    QElapsedTimer clock;
    clock.start();
    while (started && !paused && clock.elapsed() < 10000)
        QTest::qWait(5);
    QObject::disconnect(connection);
    player.setEndLimit(-1);
    return started && paused;
}

// Milliseconds from the first to the last sample of the capture that sounds.
double soundingMs(const Pcm &pcm)
{
    std::int64_t first = -1, last = -1;
    for (std::size_t i = 0; i < pcm.size(); ++i)
        if (std::abs(pcm[i]) > 400) {
            if (first < 0)
                first = std::int64_t(i);
            last = std::int64_t(i);
        }
    return first < 0 ? 0.0 : double(last + 1 - first) * 1000.0 / kRate;
}

void checkWholeSentence(const Pcm &capture, const Sentence &s, double speed = 1.0)
{
    const Heard h = analyse(capture);
    if (speed == 1.0) {
        // Heard from its first sample to one position unit past its end (the
        // unit whose notification pauses it), through the device's buffer;
        // the next sentence's tone follows without a pause, so more would show.
        const double sounding = soundingMs(capture);
        const double expectedMs = double(s.end - s.start + 1) * 10.0;
        QVERIFY2(std::abs(sounding - expectedMs) <= 3.0,
                 qPrintable(QStringLiteral("heard %1 ms, not %2 ms").arg(sounding).arg(expectedMs)));
    }
    QVERIFY2(h.first >= 0, "nothing was heard");
    const double expected = double(framesAtUnit(s.end - s.start, kRate)) / speed;
    const double heard = double(h.last - h.first);
    QVERIFY2(
        std::abs(heard - expected) <= 0.02 * expected,
        qPrintable(
            QStringLiteral("heard %1 ms of a %2 ms sentence").arg(heard * 1000 / kRate).arg(expected * 1000 / kRate)));
    QVERIFY2(h.longestGap <= kRate / 50,
             qPrintable(QStringLiteral("a gap of %1 ms inside the sentence").arg(double(h.longestGap) * 1000 / kRate)));
    QVERIFY2(std::abs(h.hz - s.hz) < 0.02 * s.hz,
             qPrintable(QStringLiteral("heard %1 Hz, not %2 Hz").arg(h.hz).arg(s.hz)));
}

} // namespace

class TestDeviceSoak : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_course;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(PulseOutput::isAvailable(), "needs the sound server of the tests (scripts/sound-server.sh)");
        QVERIFY(!findProgram(QStringLiteral("parec")).isEmpty());
        m_course = m_dir.filePath(QStringLiteral("course.wav"));
        QVERIFY(writeCourse(m_course));
    }

    // Every kind of restart, 200 times, then one sentence heard whole.
    void sentenceStaysWholeAfterManyRestarts()
    {
        auto output = std::make_unique<PulseOutput>();
        PulseOutput *pulse = output.get();
        AudioPlayer player(std::move(output));
        QVERIFY(player.Open(m_course));
        for (int i = 0; i < 200; ++i) { // Play and Pause
            QVERIFY(player.Play());
            QTest::qWait(2);
            QVERIFY(player.Pause());
        }
        QVERIFY(player.Play());
        for (int i = 0; i < 200; ++i) { // Seek while playing, as Next and Previous do
            QVERIFY(player.Seek(kSentences[i % 3].start));
            QTest::qWait(2);
        }
        for (int i = 0; i < 200; ++i) { // Stop and Play
            QVERIFY(player.Stop());
            QVERIFY(player.Play());
            QTest::qWait(1);
        }
        QElapsedTimer second; // a dragged slider: sixty seeks within a second
        second.start();
        for (int i = 0; i < 60; ++i) {
            QVERIFY(player.Seek(std::int32_t(10 * i)));
            QTest::qWait(15);
        }
        QVERIFY(second.elapsed() < 1500);
        QVERIFY(player.Stop());

        MonitorCapture monitor;
        QVERIFY(monitor.start());
        QVERIFY(playSentence(player, kSentences[1]));
        const Pcm capture = monitor.stop();
        checkWholeSentence(capture, kSentences[1]);
        QCOMPARE(pulse->streamsOpened(), 1);
        QVERIFY(programStreamsAtServer() <= 1);
    }

    // Pause in the middle of a sentence: what the server still held is thrown
    // away, so the sound stops where the position stopped.
    void pauseStopsTheSoundAtOnce()
    {
        AudioPlayer player(std::make_unique<PulseOutput>());
        QVERIFY(player.Open(m_course));
        const Sentence &s = kSentences[1];
        const std::int32_t pauseAt = s.start + 100;
        bool paused = false;
        connect(&player, &AudioComponent::PositionChanged, &player, [&](std::int32_t p) {
            if (p == pauseAt) {
                player.Pause();
                paused = true;
            }
        });
        MonitorCapture monitor;
        QVERIFY(monitor.start());
        QVERIFY(player.Seek(s.start) && player.Play());
        QTRY_VERIFY_WITH_TIMEOUT(paused, 10000);
        QTest::qWait(500);
        const Heard h = analyse(monitor.stop());
        const double heldMs = double(player.position() - s.start) * 10.0;
        const double heardMs = double(h.last - h.first) * 1000.0 / kRate;
        QVERIFY2(std::abs(heardMs - heldMs) <= 40.0,
                 qPrintable(QStringLiteral("heard %1 ms, paused after %2 ms").arg(heardMs).arg(heldMs)));
    }

    // The window busy for a second while a sentence plays is not heard.
    void busyWindowLeavesNoGap()
    {
        AudioPlayer player(std::make_unique<PulseOutput>());
        QVERIFY(player.Open(m_course));
        MonitorCapture monitor;
        QVERIFY(monitor.start());
        QVERIFY(playSentence(player, kSentences[0], [] {
            QTest::qWait(300);
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < 1000) {}
        }));
        checkWholeSentence(monitor.stop(), kSentences[0]);
    }

    // At another speed the sentence lasts its length over the speed, keeps
    // its pitch and stops at its end.
    void slowerSentenceThroughTheDevice()
    {
        AudioPlayer player(std::make_unique<PulseOutput>());
        QVERIFY(player.Open(m_course));
        QVERIFY(player.setSpeed(0.75));
        MonitorCapture monitor;
        QVERIFY(monitor.start());
        QVERIFY(playSentence(player, kSentences[2]));
        checkWholeSentence(monitor.stop(), kSentences[2], 0.75);
    }

    // When a run began to be heard: through the device, after its buffer and
    // the silence a flush puts before the first frame; through the silent
    // clock, at once. A take recorded while listening is lined up by it.
    // A null sink starved of the processor renders in bursts and may report
    // one run as heard almost at once, so the device's latency must show in
    // the longest of three runs, not in each.
    void heardFromCarriesTheOutputsLatency_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<double>("minMs");
        QTest::addColumn<double>("maxMs");
        QTest::newRow("device") << true << 30.0 << 500.0;
        QTest::newRow("silent clock") << false << 0.0 << 5.0;
    }
    void heardFromCarriesTheOutputsLatency()
    {
        QFETCH(bool, device);
        QFETCH(double, minMs);
        QFETCH(double, maxMs);
        std::unique_ptr<AudioOutput> output;
        if (device)
            output = std::make_unique<PulseOutput>();
        else
            output = std::make_unique<SilentClockOutput>();
        AudioPlayer player(std::move(output));
        QVERIFY(player.Open(m_course));
        // The stream is made and settles (a sink that was idle renders far
        // ahead at first); the runs after it flush it.
        QVERIFY(player.Play());
        QTest::qWait(2500);
        QVERIFY(player.Pause());
        double longestMs = 0.0;
        for (int run = 0; run < 3; ++run) {
            const auto asked = std::chrono::steady_clock::now();
            QVERIFY(player.Seek(kSentences[run].start) && player.Play());
            QVERIFY(!player.runHeardFrom()); // not the last run's
            QTRY_VERIFY_WITH_TIMEOUT(player.runHeardFrom().has_value(), 2000);
            QTest::qWait(1100); // the readings of the run's first second
            const double ms = std::chrono::duration<double, std::milli>(*player.runHeardFrom() - asked).count();
            QVERIFY2(ms >= 0.0 && ms <= maxMs, qPrintable(QStringLiteral("heard %1 ms after Play").arg(ms)));
            longestMs = std::max(longestMs, ms);
            const double positionMs = (player.position() - kSentences[run].start) * 10.0;
            const double sinceHeardMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *player.runHeardFrom())
                    .count();
            // The position heard agrees with when the run began to be heard.
            QVERIFY2(std::abs(positionMs - sinceHeardMs) <= 30.0,
                     qPrintable(QStringLiteral("position %1 ms, %2 ms since heard").arg(positionMs).arg(sinceHeardMs)));
            QVERIFY(player.Pause());
        }
        QVERIFY2(longestMs >= minMs, qPrintable(QStringLiteral("heard at most %1 ms after Play").arg(longestMs)));
    }

    // A file at another rate than the sink's (the server resamples it): a
    // sentence cut by its end limit, a pause of its own, then the next one,
    // on the same stream. Between the end of the one and the start of the
    // other the speakers get nothing at all of what was flushed; the same
    // after a pause in the middle of a sentence.
    void nothingOfOneRunBeforeTheNext_data()
    {
        QTest::addColumn<bool>("pauseInTheMiddle");
        QTest::newRow("cut by the end limit") << false;
        QTest::newRow("paused in the middle") << true;
    }
    void nothingOfOneRunBeforeTheNext()
    {
        QFETCH(bool, pauseInTheMiddle);
        constexpr int rate = 16000;
        // A tone from 0.5 s to 1.5 s and another from 2.5 s to 3.5 s.
        Pcm pcm(std::size_t(framesAtUnit(400, rate)), 0);
        for (const auto &[from, to, hz] : {std::tuple{50, 150, 330.0}, std::tuple{250, 350, 550.0}})
            for (std::int64_t f = framesAtUnit(from, rate); f < framesAtUnit(to, rate); ++f)
                pcm[std::size_t(f)] =
                    std::int16_t(std::lround(8000.0 * std::sin(2 * std::numbers::pi * hz * double(f) / rate)));
        const QString path = m_dir.filePath(QStringLiteral("resampled.wav"));
        QVERIFY(writeSound(path, pcm, rate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));

        AudioPlayer player(std::make_unique<PulseOutput>());
        QVERIFY(player.Open(path));
        QVERIFY(playSentence(player, {50, 150, 330.0})); // the stream is made and settles
        MonitorCapture monitor;
        QVERIFY(monitor.start());
        if (pauseInTheMiddle) {
            QVERIFY(player.Seek(60) && player.Play());
            QTRY_VERIFY_WITH_TIMEOUT(player.position() >= 100, 5000);
            QVERIFY(player.Pause());
        } else {
            QVERIFY(playSentence(player, {60, 120, 330.0})); // ends inside the tone
        }
        QTest::qWait(400);
        QVERIFY(playSentence(player, {200, 300, 550.0})); // half a second of silence first
        const Pcm capture = monitor.stop();

        // The first tone's last loud sample, the second's first.
        std::int64_t firstEnd = -1, secondStart = -1;
        for (std::size_t i = 0; i < capture.size(); ++i)
            if (std::abs(capture[i]) > 2000) {
                if (secondStart < 0 && firstEnd >= 0 && std::int64_t(i) - firstEnd > kRate / 5)
                    secondStart = std::int64_t(i);
                if (secondStart < 0)
                    firstEnd = std::int64_t(i);
            }
        QVERIFY(firstEnd >= 0 && secondStart > firstEnd);
        // A few milliseconds after the cut may carry its own edge; after
        // that nothing until the second tone rises.
        int loudest = 0;
        std::int64_t at = -1;
        for (std::int64_t i = firstEnd + kRate / 100; i < secondStart - kRate / 100; ++i)
            if (std::abs(capture[std::size_t(i)]) > loudest) {
                loudest = std::abs(capture[std::size_t(i)]);
                at = i;
            }
        QVERIFY2(loudest <= 4, qPrintable(QStringLiteral("a level of %1 heard %2 ms after the first run ended")
                                              .arg(loudest)
                                              .arg(double(at - firstEnd) * 1000.0 / kRate)));
    }

    // The server stops in the middle of a sentence and comes back: the loss
    // is told once, and the next Play is heard.
    void serverGoneAndBack()
    {
        OwnServer server;
        QVERIFY(server.start());
        const QByteArray shared = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(server.runtimeDir()));
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", shared); });

        AudioPlayer player(std::make_unique<PulseOutput>());
        QSignalSpy lost(&player, &AudioComponent::OutputLost);
        QSignalSpy ended(&player, &AudioComponent::PlaybackEnded);
        QVERIFY(player.Open(m_course));
        QVERIFY(player.Seek(kSentences[0].start) && player.Play());
        QTest::qWait(400);
        server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 8000);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!player.Play()); // nothing answers yet: Play says so
        QVERIFY(!player.errorString().isEmpty());

        QVERIFY(server.start());
        MonitorCapture monitor;
        QVERIFY(monitor.start());
        QVERIFY(playSentence(player, kSentences[1]));
        checkWholeSentence(monitor.stop(), kSentences[1]);
        QCOMPARE(lost.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDeviceSoak)
#include "tst_devicesoak.moc"
