// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "speechstartbench.h"

#include "material/coursedb.h"
#include "material/speechmargins.h"
#include "player/engine/audioplayer.h"
#include "player/engine/pulseoutput.h"
#include "practice/playerpracticeengine.h"
#include "soundfixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace orvalen::bench {

namespace {

// Sample rate asked of parec for the monitor stream. Speech is detected by a sample's magnitude
// and timed by the wall clock, so the rate only sets how many samples each read holds.
constexpr int kMonitorRate = 16000;
// Speech in the courses peaks near 0.5 of full scale; this is 30 dB under it.
constexpr int kSpeechLevel = 500;

// Polls `done()` between short event-loop turns (up to 5 ms, then a 1 ms sleep), so queued signals
// and timers keep running while waiting. It returns either when `done()` holds or after
// `timeoutMs`, without saying which, so callers check their own state.
void spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Milliseconds from `start()` to the first sample of speech at the monitor.
double toFirstSpeechMs(QProcess &monitor, const std::function<void()> &start)
{
    // A predicate that never succeeds makes this a plain 400 ms wait that still pumps events.
    spinUntil([] { return false; }, 400); // the sink has played out what came before
    // Drops what the monitor has buffered so far, so the tail of the previous sentence is not
    // taken as this sentence's speech.
    monitor.readAllStandardOutput();
    QElapsedTimer clock;
    // The clock starts before `start()`, so the time includes the Open, Seek or span setup the
    // call does.
    clock.start();
    start();
    double heardMs = -1;
    spinUntil(
        [&] {
            const QByteArray bytes = monitor.readAllStandardOutput();
            // Bytes are read as 16-bit mono samples, matching the --format and --channels given to
            // parec; `bytes.size() / 2` whole samples are scanned.
            const auto *pcm = reinterpret_cast<const std::int16_t *>(bytes.constData());
            // The loop stops at the first sample over the level. The time taken is when that chunk
            // was read, so it includes parec's 20 ms latency and the polling interval.
            for (qsizetype i = 0; heardMs < 0 && i < bytes.size() / 2; ++i)
                if (std::abs(pcm[i]) > kSpeechLevel)
                    heardMs = double(clock.nsecsElapsed()) / 1e6;
            return heardMs >= 0;
        },
        8000);
    // Stays -1 if nothing crosses `kSpeechLevel` within 8000 ms.
    return heardMs;
}

} // namespace

void printSpeechStartTable(QTextStream &out, const QString &programDir)
{
    // Both the sound server and the parec program are needed; without either one the table is
    // skipped with a note.
    if (!PulseOutput::isAvailable() || test::findProgram(QStringLiteral("parec")).isEmpty()) {
        out << "\nFirst speech: needs the sound server (scripts/sound-server.sh) and parec\n";
        return;
    }
    QString error;
    const auto courses = readCourses(programDir + QStringLiteral("/cEnglish.mdb"), &error);
    // `readCourses` may fail, with `error` filled, or may lack the "900" course; either way
    // nothing is measured.
    if (!courses || !courses->count(QStringLiteral("900"))) {
        out << "\nFirst speech: no 900 course in " << programDir << ": " << error << "\n";
        return;
    }
    const std::vector<CourseRecord> &records = courses->at(QStringLiteral("900"));
    const QString audio = programDir + QStringLiteral("/source/900.sec");
    QProcess monitor;
    monitor.start(test::findProgram(QStringLiteral("parec")),
                  {QStringLiteral("--device=speakers.monitor"), QStringLiteral("--format=s16le"),
                   QStringLiteral("--rate=%1").arg(kMonitorRate), QStringLiteral("--channels=1"),
                   QStringLiteral("--latency-msec=20"), QStringLiteral("--raw")});
    monitor.waitForStarted();

    AudioPlayer player{std::unique_ptr<AudioOutput>(PulseOutput::connectToServer())};
    PlayerPracticeEngine engine(player);
    std::vector<double> mainWindow, practiceWindow;
    // Rows are 1-based record numbers. The loop stops at the first row past the course's end, so a
    // short course gives fewer sentences; the heading reports how many.
    for (const int row : {57, 120, 233, 341, 455, 528, 612, 707, 811, 890}) {
        if (row > int(records.size()))
            break;
        const CourseRecord &r = records[std::size_t(row - 1)];
        // The start is the previous record's `sndbegin`, the mark before the sentence. For row 57
        // it runs from `records[55].sndbegin` to `records[56].sndbegin`.
        const auto start = std::int32_t(records[std::size_t(row - 2)].sndbegin);
        const auto end = std::int32_t(r.sndbegin);
        mainWindow.push_back(toFirstSpeechMs(monitor, [&] {
            // As the main window plays a sentence: opened, from mark to mark.
            player.Open(audio);
            player.setEndLimit(end);
            player.Seek(start);
            player.Play();
        }));
        // The main-window play is stopped before the practice run so the two never overlap at the
        // monitor.
        player.Stop();
        const HeardSpan heard = speechWithMargins(start, end, r.speechStart, r.speechEnd);
        practiceWindow.push_back(
            toFirstSpeechMs(monitor, [&] { engine.playSpan(audio, heard.start, heard.end, 1.0); }));
        engine.stop();
    }
    monitor.terminate();
    monitor.waitForFinished();
    // Sorts a copy. The median is element `size/2`: with 10 values, index 5, the sixth smallest.
    // The worst is the largest.
    const auto row = [&](const QString &what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        // A width of -44 left-aligns the label in 44 characters; numbers are right-aligned in 10
        // with one decimal.
        out << QStringLiteral("  %1 %2 %3\n").arg(what, -44).arg(v[v.size() / 2], 10, 'f', 1).arg(v.back(), 10, 'f', 1);
    };
    out << "\nFrom a sentence's start to its first speech at the monitor, ms (" << mainWindow.size()
        << " sentences of the 900 course)\n";
    out << QStringLiteral("  %1 %2 %3\n")
               .arg(QStringLiteral("run"), -44)
               .arg(QStringLiteral("median"), 10)
               .arg(QStringLiteral("worst"), 10);
    row(QStringLiteral("main window: from the mark before it"), mainWindow);
    row(QStringLiteral("practice window: its speech with margins"), practiceWindow);
    out.flush();
}

} // namespace orvalen::bench
