// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "devicebench.h"

#include "player/clip/sentenceclip.h"
#include "player/engine/audiodecoder.h"
#include "player/engine/audioplayer.h"
#include "player/engine/deviceoutput.h"
#include "player/engine/packetscan.h"
#include "player/engine/positionunits.h"
#include "player/engine/pulseoutput.h"
#include "player/engine/silentclockoutput.h"
#include "soundfixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <sndfile.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

namespace orvalen::bench {

using namespace orvalen::test;

namespace {

constexpr int kToneRate = 44100;
constexpr std::int32_t kStart = 100;
constexpr std::int32_t kEnd = 300; // a two-second sentence

// Runs the event loop until done() returns true or timeoutMs passes, whichever comes first. done()
// is checked before each pass. Each pass handles events for at most 5 ms and then sleeps 0.5 ms,
// so the check runs about every 5.5 ms. With a done() that always returns false, it just keeps the
// player's queued signals flowing for timeoutMs.
void spin(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

// Writes a 4-second (400-unit) mono 16-bit WAV at 44.1 kHz. It is silent except for a 440 Hz tone
// from kStart to kEnd (1 s to 3 s). The silence on both sides lets analyse() find where the heard
// sentence begins and ends.
QString writeToneCourse(const QString &dir)
{
    const QString path = dir + QStringLiteral("/tone.wav");
    Pcm pcm(std::size_t(framesAtUnit(400, kToneRate)), 0);
    // Amplitude 8000 gives an RMS of about 8000/√2 ≈ 5657. analyse() uses 560, about a tenth of
    // that, as its loudness threshold.
    for (std::int64_t f = framesAtUnit(kStart, kToneRate); f < framesAtUnit(kEnd, kToneRate); ++f)
        pcm[std::size_t(f)] =
            std::int16_t(std::lround(8000.0 * std::sin(2 * std::numbers::pi * 440.0 * double(f) / kToneRate)));
    writeSound(path, pcm, kToneRate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    return path;
}

// Both values are in milliseconds of monitor audio, and both stay 0 when nothing loud was heard.
struct Heard {
    double lengthMs = 0;
    double longestGapMs = 0;
};

// Treats the bytes as mono s16le samples at kToneRate, as parec is asked to record them. A
// trailing odd byte is dropped.
Heard analyse(const QByteArray &bytes)
{
    const auto *pcm = reinterpret_cast<const std::int16_t *>(bytes.constData());
    const std::int64_t n = bytes.size() / 2;
    // 44100 / 200 = 220 samples, so each window is about 5 ms. Both the length and the gap are
    // measured in whole windows.
    const std::int64_t window = kToneRate / 200;
    std::int64_t first = -1, last = -1, gapStart = -1, gap = 0;
    for (std::int64_t w = 0; w + window <= n; w += window) {
        double e = 0;
        for (std::int64_t i = w; i < w + window; ++i)
            e += double(pcm[i]) * pcm[i];
        // A window counts as loud when its RMS exceeds 560. The first loud window fixes `first`. A
        // loud window that follows quiet ones closes a gap, and the longest gap is kept. Quiet
        // after the last loud window is never counted as a gap.
        if (std::sqrt(e / double(window)) > 560) {
            if (first < 0)
                first = w;
            else if (gapStart >= 0)
                gap = std::max(gap, w - gapStart);
            gapStart = -1;
            // `last` is the end of the latest loud window. A tone heard for 441 windows therefore
            // gives (441 × 220) × 1000 / 44100 = 2200 ms.
            last = w + window;
        } else if (first >= 0 && gapStart < 0) {
            // Only the first quiet window after sound starts a gap. With 10 quiet windows before
            // sound returns, the gap is 2200 frames, about 49.9 ms.
            gapStart = w;
        }
    }
    if (first < 0)
        return {};
    return {double(last - first) * 1000 / kToneRate, double(gap) * 1000 / kToneRate};
}

// Returns a zeroed Heard when the file does not open.
Heard restartsThenSentence(std::unique_ptr<AudioOutput> output, const QString &file, int restarts)
{
    AudioPlayer player(std::move(output));
    if (!player.Open(file))
        return {};
    // Seeding with the restart count gives every output the same sequence of seek targets for a
    // given N.
    QRandomGenerator rng(restarts);
    player.Play();
    for (int i = 0; i < restarts; ++i) {
        // The actions cycle: a seek to a random position in 0..349, then Pause and Play, then Stop
        // and Play. After each one the event loop gets 3 ms to process it.
        switch (i % 3) {
        case 0:
            player.Seek(std::int32_t(rng.bounded(350)));
            break;
        case 1:
            player.Pause();
            player.Play();
            break;
        case 2:
            player.Stop();
            player.Play();
            break;
        }
        spin([] { return false; }, 3);
    }
    player.Stop();
    QProcess monitor;
    monitor.start(findProgram(QStringLiteral("parec")),
                  {QStringLiteral("--device=speakers.monitor"), QStringLiteral("--format=s16le"),
                   QStringLiteral("--rate=%1").arg(kToneRate), QStringLiteral("--channels=1"),
                   QStringLiteral("--latency-msec=20"), QStringLiteral("--raw")});
    // The 300 ms wait lets the capture get going before the sentence plays, so its onset is
    // recorded.
    monitor.waitForStarted();
    spin([] { return false; }, 300);
    bool paused = false;
    // Pauses once, at the first reported position past kEnd. The flag keeps later position signals
    // from pausing again.
    QObject::connect(&player, &AudioComponent::PositionChanged, &player, [&](std::int32_t p) {
        if (p > kEnd && !paused) {
            player.Pause();
            paused = true;
        }
    });
    player.setEndLimit(kEnd);
    player.Seek(kStart);
    player.Play();
    // The wait ends when the sentence's pause has happened, or after 60 s.
    spin([&] { return paused; }, 60000);
    // Another 300 ms lets the sentence's tail reach the monitor before parec is terminated.
    // Everything it printed is read only after it has finished.
    spin([] { return false; }, 300);
    monitor.terminate();
    monitor.waitForFinished();
    return analyse(monitor.readAllStandardOutput());
}

// User plus system CPU time of this process, in seconds. Whole seconds and microseconds are summed
// separately, then combined.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Milliseconds from Play to the first loud sample arriving from the monitor
// (its 20 ms of capture latency included).
double playToSoundMs(AudioPlayer &player, QProcess &monitor)
{
    // Drops the monitor audio captured so far, so sound from earlier runs cannot count as this
    // run's first sound.
    monitor.readAllStandardOutput(); // what came before
    bool paused = false;
    // This lambda captures this call's locals by reference, so it is disconnected before
    // returning. The caller reuses the same player for its next run.
    const auto connection = QObject::connect(&player, &AudioComponent::PositionChanged, &player, [&](std::int32_t p) {
        if (p > kStart + 50 && !paused) {
            player.Pause();
            paused = true;
        }
    });
    // The clock starts before setEndLimit, Seek and Play, so the time those calls take is part of
    // the measurement.
    QElapsedTimer clock;
    clock.start();
    player.setEndLimit(kStart + 50);
    player.Seek(kStart);
    player.Play();
    double heardMs = -1;
    spin(
        [&] {
            const QByteArray bytes = monitor.readAllStandardOutput();
            const auto *pcm = reinterpret_cast<const std::int16_t *>(bytes.constData());
            // A sample above 2000 (a quarter of the tone's peak) counts as heard, and the time of
            // the first one is kept. The wait ends only once the sound has been heard and the run
            // has also paused, or after 10 s. If nothing is heard, the result stays -1.
            for (qsizetype i = 0; heardMs < 0 && i < bytes.size() / 2; ++i)
                if (std::abs(pcm[i]) > 2000)
                    heardMs = double(clock.nsecsElapsed()) / 1e6;
            return heardMs >= 0 && paused;
        },
        10000);
    QObject::disconnect(connection);
    return heardMs;
}

} // namespace

void printFirstSoundTable(QTextStream &out, const QString &dir, int rounds)
{
    // Without the sound server or parec, the table is replaced by a one-line note.
    if (!PulseOutput::isAvailable() || findProgram(QStringLiteral("parec")).isEmpty()) {
        out << "\nFirst sound: needs the sound server (scripts/sound-server.sh) and parec\n";
        return;
    }
    // A course's format and a take's.
    const QString course = writeToneCourse(dir);
    const QString take = dir + QStringLiteral("/take.wav");
    {
        // The take is the same tone and timing as the course, but at 16 kHz. Opening it after the
        // course is a change of format.
        Pcm pcm(std::size_t(framesAtUnit(400, 16000)), 0);
        for (std::int64_t f = framesAtUnit(kStart, 16000); f < framesAtUnit(kEnd, 16000); ++f)
            pcm[std::size_t(f)] =
                std::int16_t(std::lround(8000.0 * std::sin(2 * std::numbers::pi * 440.0 * double(f) / 16000)));
        writeSound(take, pcm, 16000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    }
    // One parec runs for all rounds. playToSoundMs drains its output before every run.
    QProcess monitor;
    monitor.start(findProgram(QStringLiteral("parec")),
                  {QStringLiteral("--device=speakers.monitor"), QStringLiteral("--format=s16le"),
                   QStringLiteral("--rate=%1").arg(kToneRate), QStringLiteral("--channels=1"),
                   QStringLiteral("--latency-msec=20"), QStringLiteral("--raw")});
    monitor.waitForStarted();
    std::vector<double> first, same, other, otherAtOnce;
    for (int i = 0; i < rounds; ++i) {
        // The sink idle for a while, as before the first sound of a session.
        spin([] { return false; }, 3000);
        // Each round makes a new output and player, so the "first" run always plays on a fresh
        // stream.
        AudioPlayer player{std::unique_ptr<AudioOutput>(PulseOutput::connectToServer())};
        spin([] { return false; }, 1000); // the window opens; the learner reaches for a key
        player.Open(course);
        first.push_back(playToSoundMs(player, monitor));
        spin([] { return false; }, 500);
        player.Open(course);
        same.push_back(playToSoundMs(player, monitor));
        spin([] { return false; }, 500);
        player.Open(take);
        other.push_back(playToSoundMs(player, monitor));
        // No pause comes before this run. The course (44.1 kHz) is opened right after the take's
        // run.
        player.Open(course); // at once, as a comparison plays the take after the model
        otherAtOnce.push_back(playToSoundMs(player, monitor));
    }
    monitor.terminate();
    monitor.waitForFinished();
    // Sorts a copy. The median is the element at size/2, which with the 5 rounds main() passes is
    // the third value. The worst is the largest. A run that heard nothing contributes -1, which
    // sorts to the front.
    const auto row = [&](const QString &what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        out << QStringLiteral("  %1 %2 %3\n").arg(what, -44).arg(v[v.size() / 2], 10, 'f', 1).arg(v.back(), 10, 'f', 1);
    };
    out << "\nFrom Play to the first sound at the monitor, ms (" << rounds << " rounds)\n";
    out << QStringLiteral("  %1 %2 %3\n")
               .arg(QStringLiteral("run"), -44)
               .arg(QStringLiteral("median"), 10)
               .arg(QStringLiteral("worst"), 10);
    row(QStringLiteral("first of the output, 1 s after it was made"), first);
    row(QStringLiteral("same format, after a pause"), same);
    row(QStringLiteral("another format, after a pause"), other);
    row(QStringLiteral("another format, as the last run ends"), otherAtOnce);
    out.flush();
}

void printRestartTable(QTextStream &out, const QString &dir)
{
    if (!PulseOutput::isAvailable() || findProgram(QStringLiteral("parec")).isEmpty()) {
        out << "\nRestarts: needs the sound server (scripts/sound-server.sh) and parec\n";
        return;
    }
    const QString file = writeToneCourse(dir);
    out << "\nA 2000 ms sentence heard at the sound server's monitor after N restarts\n";
    out << QStringLiteral("  %1 %2 %3 %4\n")
               .arg(QStringLiteral("output"), -34)
               .arg(QStringLiteral("N"), 6)
               .arg(QStringLiteral("heard ms"), 10)
               .arg(QStringLiteral("longest gap ms"), 16);
    // For each N, the table has one row per output kind. Each row gets a fresh output object and
    // player.
    for (const int n : {10, 100, 1000}) {
        for (int which = 0; which < 2; ++which) {
            std::unique_ptr<AudioOutput> output;
            if (which == 0)
                output = std::make_unique<PulseOutput>();
            else
                output = std::make_unique<DeviceOutput>();
            const Heard h = restartsThenSentence(std::move(output), file, n);
            out << QStringLiteral("  %1 %2 %3 %4\n")
                       .arg(which == 0 ? QStringLiteral("one stream (PulseAudio client)")
                                       : QStringLiteral("Qt sink, a stream per restart"),
                            -34)
                       .arg(n, 6)
                       .arg(h.lengthMs, 10, 'f', 1)
                       .arg(h.longestGapMs, 16, 'f', 1);
            out.flush();
        }
    }
}

void printOpenStallTable(QTextStream &out, const QString &dir, const QStringList &files)
{
    out << "\nHow long Open holds the window (median of 3)\n";
    out << QStringLiteral("  %1 %2 %3\n")
               .arg(QStringLiteral("file"), -24)
               .arg(QStringLiteral("index not read ahead"), 20)
               .arg(QStringLiteral("index read ahead"), 18);
    // The counter runs across all files and repetitions, so every copy has a path never used
    // before in this run.
    int copyNo = 0;
    for (const QString &file : files) {
        std::vector<double> cold, warm;
        for (int i = 0; i < 3; ++i) {
            // A fresh copy has no index yet.
            const QString copy = dir + QStringLiteral("/stall-%1.mp3").arg(copyNo++);
            QFile::copy(file, copy);
            {
                AudioPlayer player(std::make_unique<SilentClockOutput>());
                QElapsedTimer t;
                t.start();
                player.Open(copy);
                cold.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            // The second copy's index is read ahead: prefetch() starts the read, and the find()
            // call is followed by the note that the worker is done before Open is timed.
            const QString ahead = dir + QStringLiteral("/stall-%1.mp3").arg(copyNo++);
            QFile::copy(file, ahead);
            AudioPlayer::prefetch(ahead);
            PacketScanCache::instance().find(ahead); // the worker is done
            {
                AudioPlayer player(std::make_unique<SilentClockOutput>());
                QElapsedTimer t;
                t.start();
                player.Open(ahead);
                warm.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            QFile::remove(copy);
            QFile::remove(ahead);
        }
        // After sorting, element [1] of the three times is their median.
        std::sort(cold.begin(), cold.end());
        std::sort(warm.begin(), warm.end());
        AudioDecoder probe;
        probe.open(file);
        // The length in minutes comes from a separate decoder: frames / sample rate / 60, printed
        // with no decimals.
        const double minutes = double(probe.lengthFrames()) / probe.format().sampleRate / 60;
        out << QStringLiteral("  %1 %2 %3\n")
                   .arg(QStringLiteral("%1 min").arg(minutes, 0, 'f', 0), -24)
                   .arg(QStringLiteral("%1 ms").arg(cold[1], 0, 'f', 1), 20)
                   .arg(QStringLiteral("%1 ms").arg(warm[1], 0, 'f', 1), 18);
        out.flush();
    }
}

void printSpeedTable(QTextStream &out, const QString &dir, const QString &file)
{
    out << "\nSpeed\n";
    // For each speed, the player starts at position 6000 and gets 1 s to settle. Then the CPU time
    // used over 20 s of wall time is divided by that wall time, giving the percentage of one core.
    for (const double speed : {1.0, 0.75}) {
        AudioPlayer player(std::make_unique<SilentClockOutput>());
        player.Open(file);
        player.setSpeed(speed);
        player.Seek(6000);
        player.Play();
        spin([] { return false; }, 1000);
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        spin([] { return false; }, 20000);
        out << QStringLiteral("  playing 20 s at %1x, silent clock:  %2% of one core\n")
                   .arg(speed, 0, 'f', 2)
                   .arg((cpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9) * 100, 0, 'f', 2);
        out.flush();
    }
    // Sentence clips at 0.75: their length against (span + one unit) / 0.75.
    QRandomGenerator rng(75);
    double worst = 0, sum = 0;
    int n = 0, failed = 0;
    for (int i = 0; i < 20; ++i) {
        // Starts fall in 0..58999 and lengths in 100..799 units. One path is overwritten by every
        // render.
        const int start = int(rng.bounded(59000));
        const int end = start + 100 + int(rng.bounded(700));
        const QString clip = dir + QStringLiteral("/slow.wav");
        QString error;
        // Failed renders are counted and left out of the mean and the maximum.
        if (!renderClip({file, start, end, 0.75}, clip, &error)) {
            ++failed;
            continue;
        }
        int rate = 0;
        const Pcm pcm = readSound(clip, &rate);
        // The span counts both of its end positions, so a 100-unit segment is taken as 101 units
        // (1.01 s). At 0.75 that is expected to last 1.01 / 0.75 ≈ 1.347 s.
        const double expected = double(framesAtUnit(end + 1 - start, rate)) / 0.75;
        // pcm.size() / 2 counts the clip in two-sample frames. The error is how far it lies from
        // the expected length, in ms at the clip's own rate.
        const double errorMs = std::abs(double(pcm.size() / 2) - expected) * 1000 / rate;
        worst = std::max(worst, errorMs);
        sum += errorMs;
        ++n;
    }
    // `n ? … : 0` keeps the mean at 0 when every render failed.
    out << QStringLiteral("  20 sentence clips at 0.75x: length error mean %1 ms, max %2 ms (%3 failed)\n")
               .arg(n ? sum / n : 0, 0, 'f', 2)
               .arg(worst, 0, 'f', 2)
               .arg(failed);
    out.flush();
}

} // namespace orvalen::bench
