// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "stallbench.h"

#include "player/engine/audioplayer.h"
#include "player/engine/silentclockoutput.h"
#include "import/importworker.h"
#include "app/sqlitewriter.h"
#include "import/librarystore.h"
#include "recorder/mcidevice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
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
    // ORVALEN_STALL_TRACE=1 tells each gap over 20 ms and when it ended.
    static const bool trace = qEnvironmentVariableIsSet("ORVALEN_STALL_TRACE");
    // One clock serves both the beats and the overall timeout. `lastBeat` starts at 0, so the
    // first gap is measured from here.
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    // Each beat records the time since the previous one in nanoseconds, and `longest` keeps the
    // largest such gap.
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // 20'000'000 ns is 20 ms, the trace threshold.
        if (trace && now - lastBeat > 20'000'000)
            qInfo("gap of %.1f ms ending at %.1f ms", (now - lastBeat) / 1e6, now / 1e6);
        longest = std::max(longest, now - lastBeat);
        lastBeat = now;
    });
    // With a 1 ms PreciseTimer, an idle loop shows gaps near 1 ms; anything longer is time the
    // thread spent elsewhere.
    beat.start(1);
    bool started = false;
    // The work is posted 20 ms later so it runs inside the event loop on this thread, as a
    // window's handler would. Any time it blocks shows up as one long gap between beats.
    QTimer::singleShot(20, [&] {
        work();
        started = true;
    });
    // Runs until the work has run and `done()` holds, or until `timeoutMs`. WaitForMoreEvents
    // cannot hang, because the beat posts an event about every millisecond.
    while ((!started || !done()) && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A beat after the end closes the last gap.
    const qint64 end = clock.nsecsElapsed() + 5'000'000;
    while (clock.nsecsElapsed() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Nanoseconds to milliseconds: a 312'500'000 ns gap reads as 312.5.
    return double(longest) / 1e6;
}

// The file's index is not known: a new time of change makes it another file
// to the index cache, without copying it.
void forgetIndex(const QString &path)
{
    // `step` grows across calls, so every call sets a distinct time, even two calls within one
    // second: first an hour and 1 s ago, then an hour and 2 s ago.
    static qint64 step = 0;
    QFile file(path);
    // Setting the time needs the file open for writing; if the open fails, the time stays as it
    // was.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 - ++step), QFileDevice::FileModificationTime);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // With an even count this takes the upper of the two middle values; an empty vector gives 0.
    return v.empty() ? 0 : v[v.size() / 2];
}

// A MIDI file of `minutes` of piano notes, two a second.
QByteArray longMidi(int minutes)
{
    QByteArray track = QByteArray::fromHex("00ff510307a12000c000"); // 120 beats a minute, piano
    // Two notes a second gives 120 per minute, so 5 minutes makes 600 note pairs.
    for (int i = 0; i < minutes * 120; ++i) {
        // `(i * 7) % 36` cycles the pitch within 48..83, so every note fits in one data byte.
        const char note = char(48 + (i * 7) % 36);
        track += QByteArray::fromHex("0090") + note + char(0x60);   // on at once
        track += QByteArray::fromHex("836080") + note + char(0x40); // off 480 ticks (half a second) later
    }
    track += QByteArray::fromHex("00ff2f00");
    QByteArray midi = QByteArray::fromHex("4d546864000000060000000101e0"); // 480 ticks a beat
    midi += "MTrk";
    // The track chunk's length follows "MTrk" as four bytes, most significant first; each `char()`
    // keeps the low byte of its shift.
    const quint32 n = quint32(track.size());
    midi += char(n >> 24);
    midi += char(n >> 16);
    midi += char(n >> 8);
    midi += char(n);
    return midi + track;
}

} // namespace

// Three independent blocks each time one slow job with `longestStallMs` and print one row. Each
// block deletes its files and connections before the next one starts.
void printWorkStallTable(QTextStream &out, const QString &folder, const QString &longMp3, const QString &longWave,
                         int minutes)
{
    out << "\nLongest stall of the window's thread during slow work (1 ms heartbeat; one run each)\n";
    out.flush();
    const auto row = [&](const QString &what, double ms, const QString &note) {
        out << QStringLiteral("  %1 %2 %3\n")
                   .arg(what, -52)
                   .arg(QStringLiteral("%1 ms").arg(ms, 0, 'f', 1), 10)
                   .arg(note);
        out.flush();
    };

    {
        // The program's way: the import (with the copy) on its worker, then
        // the course added by the learner database's writer; the window's
        // thread only posts it and hears how it went.
        const QString dbPath = QDir(folder).filePath(QStringLiteral("stall-library.db"));
        // Removes any database left from an earlier run, so `createSchema` starts from an empty
        // file.
        QFile::remove(dbPath);
        // A named connection keeps this clear of the default one. It can only be removed after
        // every handle to it is released, which is why `db` is reset before `removeDatabase`.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stall-library"));
        db.setDatabaseName(dbPath);
        db.open();
        // WAL mode lets the writer's own connection write to the file while this connection stays
        // open on it.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        const QString audioFolder = QDir(folder).filePath(QStringLiteral("stall-library-audio"));
        {
            import::LibraryStore store(db, audioFolder);
            store.createSchema();
            SqliteWriter writer(dbPath);
            QObject context;
            import::ImportWorker worker;
            bool added = false;
            QString note;
            QElapsedTimer adding;
            // On failure the error becomes the note and `added` is set anyway, so the wait ends
            // instead of running to its 600000 ms limit.
            QObject::connect(&worker, &import::ImportWorker::finished, [&](const import::ImportOutcome &outcome) {
                if (!outcome.ok()) {
                    note = outcome.error;
                    added = true;
                    return;
                }
                // Timed from here, so the note reports only the writer's share, not the import's.
                adding.start();
                const import::NewCourse course{QStringLiteral("stall"), longMp3, true,
                                               import::librarySentencesOf(outcome.items), outcome.stagedCopy};
                const qsizetype sentences = outcome.items.size();
                // The job gets the writer's connection as `writing`, so it builds its own
                // LibraryStore on it rather than using `store`. It captures the course and folder
                // by value. The reply goes through `context` and sets `added`, which ends the
                // wait.
                writer.post(
                    QStringLiteral("course"),
                    [course, audioFolder](QSqlDatabase &writing, QString *error) {
                        import::LibraryStore adder(writing, audioFolder);
                        const bool ok = adder.addCourse(course).has_value();
                        if (!ok)
                            *error = adder.error();
                        return ok;
                    },
                    &context,
                    [&, sentences](bool ok, const QString &error) {
                        note = ok ? QStringLiteral("%1 sentences, adding the course %2 ms on the writer")
                                        .arg(sentences)
                                        .arg(adding.elapsed())
                                  : error;
                        added = true;
                    },
                    SqliteWriter::Mode::OwnTransaction);
            });
            // Only `worker.start` runs inside the measured loop; the import itself and the
            // writer's job are awaited through `added`.
            const double ms = longestStallMs(
                [&] {
                    worker.start({longMp3, QString(), audioFolder});
                },
                [&] { return added; }, 600000);
            row(QStringLiteral("Import %1 min with a copy of the audio").arg(minutes), ms, note);
            // Courses are removed while `store` still exists, before the inner scope destroys the
            // store, writer and worker and the connection is closed.
            for (const auto &course : store.courses())
                store.removeCourse(course.id);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("stall-library"));
        QDir(audioFolder).removeRecursively();
        QFile::remove(dbPath);
    }
    {
        MciDevice::Setup setup;
        setup.recoveryFolder = QDir(folder).filePath(QStringLiteral("stall-recovery"));
        // An empty QAudioDevice: no input device is needed to open and save a file.
        setup.input = QAudioDevice();
        MciDevice device(setup);
        device.DeviceType = QStringLiteral("WaveAudio");
        device.FileName = longWave;
        // Opening happens before timing, so only the Save is measured. The note stays empty on
        // success and is replaced by the size below.
        QString note = device.run(MciDevice::Action::Open) ? QString() : device.errorString();
        const QString target = QDir(folder).filePath(QStringLiteral("stall-saved.wav"));
        QFile::remove(target);
        bool saved = false;
        const double ms = longestStallMs(
            [&] {
                // Changing FileName before Save makes the save go to a new file.
                device.FileName = target;
                if (!device.run(MciDevice::Action::Save))
                    note = device.errorString();
                saved = true;
            },
            [&] { return saved; }, 600000);
        row(QStringLiteral("Save a %1 min recording under another name").arg(minutes), ms,
            note.isEmpty() ? QStringLiteral("%1 MB").arg(QFileInfo(target).size() >> 20) : note);
        device.run(MciDevice::Action::Close);
        QFile::remove(target);
    }
    {
        // The MIDI file is always 5 minutes long, whatever `minutes` is.
        const QString midi = QDir(folder).filePath(QStringLiteral("stall.mid"));
        QFile file(midi);
        if (file.open(QIODevice::WriteOnly))
            file.write(longMidi(5));
        file.close();
        MciDevice::Setup setup;
        setup.recoveryFolder = QDir(folder).filePath(QStringLiteral("stall-recovery"));
        setup.input = QAudioDevice();
        MciDevice device(setup);
        bool opened = false;
        QString note;
        const double ms = longestStallMs(
            [&] {
                // Type, file and Open are all inside the timed work, so any rendering Open does
                // counts as stall.
                device.DeviceType = QStringLiteral("Sequencer");
                device.FileName = midi;
                note = device.run(MciDevice::Action::Open)
                           ? QStringLiteral("%1 s of sound").arg(device.Length().value_or(0) / 1000)
                           : device.errorString();
                opened = true;
            },
            [&] { return opened; }, 600000);
        row(QStringLiteral("Render a 5 min MIDI file to play it"), ms, note);
    }
}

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
        // Half the file's length in the units Seek takes here: `minutes * 60 * 100 / 2`, so 60
        // minutes gives 180000.
        const std::int32_t middle = std::int32_t(minutes) * 60 * 100 / 2;
        std::vector<double> open, seek;
        for (int run = 0; run < 3; ++run) {
            {
                // Each player gets a fresh modification time, so no index cached by an earlier run
                // is reused.
                forgetIndex(file);
                AudioPlayer player(std::make_unique<SilentClockOutput>());
                bool opened = false;
                open.push_back(
                    longestStallMs([&] { opened = player.Open(file, QString()); }, [] { return true; }, 60000));
                if (!opened)
                    out << "  cannot open " << file << ": " << player.errorString() << "\n";
            }
            forgetIndex(file);
            AudioPlayer player(std::make_unique<SilentClockOutput>());
            bool there = false;
            // The player is the context, so the connection ends with it. `there` becomes true once
            // playback reports a position at or past the middle.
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
            // Stopped before the player goes out of scope at the end of the run.
            player.Stop();
        }
        // With three runs, `median` takes index 1, the middle value.
        out << QStringLiteral("  %1 %2 %3\n")
                   .arg(QStringLiteral("%1 min").arg(minutes), -10)
                   .arg(QStringLiteral("%1 ms").arg(median(open), 0, 'f', 1), 10)
                   .arg(QStringLiteral("%1 ms").arg(median(seek), 0, 'f', 1), 54);
        out.flush();
    }
}

} // namespace orvalen::bench
