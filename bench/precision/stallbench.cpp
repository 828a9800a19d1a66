// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "stallbench.h"

#include "player/engine/audioplayer.h"
#include "player/engine/silentclockoutput.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace orvalen::bench {

namespace {

// The longest time the event loop went without turning while `work` ran
// from inside it and `done()` was awaited: what a window would have felt.
// A 1 ms timer beats; a gap between two beats is a stall.
double longestStallMs(const std::function<void()> &work, const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastBeat);
        lastBeat = now;
    });
    beat.start(1);
    bool started = false;
    QTimer::singleShot(20, [&] {
        work();
        started = true;
    });
    while ((!started || !done()) && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A beat after the end closes the last gap.
    const qint64 end = clock.nsecsElapsed() + 5'000'000;
    while (clock.nsecsElapsed() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return double(longest) / 1e6;
}

// The file's index is not known: a new time of change makes it another file
// to the index cache, without copying it.
void forgetIndex(const QString &path)
{
    static qint64 step = 0;
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 - ++step), QFileDevice::FileModificationTime);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

void printUiStallTable(QTextStream &out, const std::vector<LongFile> &files)
{
    out << "\nLongest stall of the window's thread (1 ms heartbeat; median of 3; index not read ahead, silent clock)\n";
    out << QStringLiteral("  %1 %2 %3\n")
               .arg(QStringLiteral("file"), -10)
               .arg(QStringLiteral("Open"), 10)
               .arg(QStringLiteral("Open, Play, Seek to the middle, first position there"), 54);
    out.flush();
    for (const LongFile &longFile : files) {
        // Named, not bound: clang 14 does not let a lambda capture a structured binding.
        const auto &file = longFile.path;
        const auto &minutes = longFile.minutes;
        const std::int32_t middle = std::int32_t(minutes) * 60 * 100 / 2;
        std::vector<double> open, seek;
        for (int run = 0; run < 3; ++run) {
            {
                forgetIndex(file);
                AudioPlayer player(std::make_unique<SilentClockOutput>());
                bool opened = false;
                open.push_back(longestStallMs([&] { opened = player.Open(file, QString()); }, [] { return true; }, 60000));
                if (!opened)
                    out << "  cannot open " << file << ": " << player.errorString() << "\n";
            }
            forgetIndex(file);
            AudioPlayer player(std::make_unique<SilentClockOutput>());
            bool there = false;
            QObject::connect(&player, &AudioComponent::PositionChanged, &player, [&](std::int32_t p) {
                if (p >= middle)
                    there = true;
            });
            seek.push_back(longestStallMs(
                [&] {
                    if (!player.Open(file, QString()))
                        return;
                    // The sentence player's order: Play, Pause, Seek, Play.
                    player.Play();
                    player.Pause();
                    player.Seek(middle);
                    player.Play();
                },
                [&] { return there; }, 60000));
            player.Stop();
        }
        out << QStringLiteral("  %1 %2 %3\n")
                   .arg(QStringLiteral("%1 min").arg(minutes), -10)
                   .arg(QStringLiteral("%1 ms").arg(median(open), 0, 'f', 1), 10)
                   .arg(QStringLiteral("%1 ms").arg(median(seek), 0, 'f', 1), 54);
        out.flush();
    }
}

} // namespace orvalen::bench
