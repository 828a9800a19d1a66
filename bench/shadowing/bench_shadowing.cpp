// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Cost of shadowing, printed as tables:
// - the time to analyse a 5-second take against its model (a course
//   sentence) and to draw the comparison view, median of N runs;
// - the memory and time to list 1,000 stored takes of one sentence.
//
// Usage: bench_shadowing [--runs N] [--picture FILE.png]
// (--picture saves the drawn comparison view, for the README.)
#include "analysis/comparison.h"
#include "app/dialogs.h"
#include "learner/takefile.h"
#include "learner/takestore.h"
#include "player/engine/timestretcher.h"
#include "ui/practice/comparisoncanvas.h"
#include "ui/practice/comparisonview.h"
#include "takes/shadowingplayback.h"
#include "takes/takesession.h"
#include "ui/practice/shadowingpanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace orvalen;

namespace {

const QString kProgramDir = QStringLiteral(ORVALEN_BENCH_PROGRAM_DIR);

long residentKb()
{
    // Reads the VmRSS line of /proc/self/status, whose number is in kB; -1 if the file cannot be
    // opened or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Bytes the program holds on the heap: unlike the resident size, not
// hidden by memory an earlier step freed and the allocator kept.
long heapBytes()
{
    // uordblks counts the bytes of blocks in use, so freed memory the allocator keeps is not
    // counted.
    return long(mallinfo2().uordblks);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The course's sixth sentence and a take made from it: slowed, with a pause
// of half a second put in after its first words, 5 seconds in all.
bool sentenceAndTake(MonoSignal *model, MonoSignal *take)
{
    // The span runs from the sndbegin of the fifth row in rowid order to that of the sixth (OFFSET
    // 4, LIMIT 2).
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("course"));
    db.setDatabaseName(kProgramDir + QStringLiteral("/cEnglish.mdb"));
    std::int32_t start = 0, end = 0;
    // `ok` is chained so that a failed open or a missing row leaves it false and nothing is
    // decoded; the error message is then printed below.
    bool ok = db.open();
    {
        QSqlQuery q(QStringLiteral("SELECT sndbegin FROM en900 ORDER BY rowid LIMIT 2 OFFSET 4"), db);
        ok = ok && q.next();
        start = q.value(0).toInt();
        ok = ok && q.next();
        end = q.value(0).toInt();
    }
    // The handle is dropped before removeDatabase, so the connection is no longer in use when it
    // is removed.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("course"));
    QString error;
    auto decoded = ok ? decodeMono(kProgramDir + QStringLiteral("/source/900.sec"), start, end, &error) : std::nullopt;
    if (!decoded) {
        std::fprintf(stderr, "No course sentence (build the program folder first): %s\n", qPrintable(error));
        return false;
    }
    *model = *decoded;
    // The float samples are scaled to 16-bit PCM for the stretcher and scaled back by 1/32768
    // below.
    std::vector<std::int16_t> in;
    for (float s : model->samples)
        in.push_back(std::int16_t(std::lround(s * 32767.0f)));
    TimeStretcher stretcher;
    // A rate of model seconds / 4.5 stretches any model to about 4.5 s; with the half-second pause
    // added below the take lasts 5 s, so a 3 s model is slowed to a rate of about 0.67.
    stretcher.reset(PcmFormat{model->sampleRate, 1}, model->seconds() / 4.5);
    stretcher.put(in.data(), std::int64_t(in.size()));
    // Flushing drains the samples still held inside the stretcher, which would otherwise cut off
    // the take's end.
    stretcher.flush();
    std::vector<std::int16_t> out(std::size_t(stretcher.available()));
    // The buffer is shrunk to the count `take` reports it actually wrote.
    out.resize(std::size_t(stretcher.take(out.data(), std::int64_t(out.size()))));
    take->sampleRate = model->sampleRate;
    take->samples.clear();
    for (std::int16_t s : out)
        take->samples.push_back(float(s) / 32768.0f);
    // The pause goes in at 53% of the stretched samples: sampleRate/2 zeros, 22,050 at 44,100 Hz.
    const auto pauseAt = take->samples.begin() + std::ptrdiff_t(take->samples.size() * 53 / 100);
    take->samples.insert(pauseAt, std::size_t(take->sampleRate / 2), 0.0f);
    return true;
}

class NoPlayback : public ShadowingPlayback {
public:
    void playModel(std::int32_t) override {}
    void playFile(const QString &, std::int32_t) override {}
    void stopPlayback() override {}
};

// The bench only lists takes: nothing records or is analysed.
class NoCapture : public TakeCapturePort {
public:
    bool start(const QString &, double, QString *) override { return false; }
    void stop() override {}
    bool isRecording() const override { return false; }
};
class NoWork : public TakeWork {
public:
    void keep(const QString &, const TakeAudio &, std::function<void(QString)>) override {}
    void compare(const CompareJob &, std::function<void(CompareOutcome)>) override {}
};
class NowClock : public TakeClock {
public:
    std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
    QDateTime utcNow() const override { return QDateTime::currentDateTimeUtc(); }
};

// The bench only lists takes: any question is answered no.
class NoDialogs : public Dialogs {
public:
    MsgAnswer message(const QString &, const QString &, MsgButtons buttons, MsgIcon) override
    {
        // A yes/no question is answered No and any other message Cancel, so no prompt can delete
        // or change takes during the listing.
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFile(const QString &, const QString &) override { return {}; }
    std::optional<QString> saveFile(const QString &, const QString &, bool) override { return {}; }
};

void analyseAndDraw(int runs, const QString &picture)
{
    MonoSignal model, take;
    if (!sentenceAndTake(&model, &take))
        return;
    ComparisonView view;
    view.resize(560, 400); // about the panel docked beside the sentence
    view.show();           // lays the canvas out at its size
    QCoreApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> analyse, draw, total;
    // The clock is not restarted within a run: analysis is read first, drawing is the total minus
    // it, so the three columns always add up.
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        // A new Comparison every run, so each run analyses from scratch instead of reusing a
        // result.
        auto comparison = std::make_shared<Comparison>(compareSignals(model, take));
        const double analysed = double(clock.nsecsElapsed()) / 1e6;
        view.setComparison(comparison, QString(), 0, QString());
        // The painter ends before the next run so the image is free to paint again.
        QPainter painter(&image);
        view.render(&painter);
        painter.end();
        const double all = double(clock.nsecsElapsed()) / 1e6;
        analyse.push_back(analysed);
        draw.push_back(all - analysed);
        total.push_back(all);
    }
    if (!picture.isEmpty()) {
        QCoreApplication::processEvents(); // the numbers' new texts laid out
        view.grab().save(picture);
    }
    std::printf("Analyse and draw a %.1f s take against its %.1f s model (%d runs, %dx%d waveforms)\n", take.seconds(),
                model.seconds(), runs, view.canvas()->width(), view.canvas()->height());
    std::printf("| step | median ms | worst ms |\n|---|---|---|\n");
    const auto row = [](const char *name, const std::vector<double> &v) {
        // `v` always holds `runs` values, and `runs` is at least 1, so max_element never meets an
        // empty list.
        std::printf("| %s | %.1f | %.1f |\n", name, median(v), *std::max_element(v.begin(), v.end()));
    };
    row("analysis (decode excluded)", analyse);
    row("drawing", draw);
    row("total (goal < 100)", total);
}

void thousandTakes()
{
    QTemporaryDir dir;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("learner"));
    db.setDatabaseName(dir.filePath(QStringLiteral("learner.db")));
    db.open();
    QString error;
    createTakesSchema(db, &error);
    {
        TakeStore store(db, dir.filePath(QStringLiteral("takes")));
        TakeAudio tiny;
        tiny.sampleRate = 44100;
        // 4,410 silent samples at 44,100 Hz make a 0.1 s take, so writing 1,000 files stays quick
        // and the stored rows, not the audio, are what is listed.
        tiny.samples.assign(4410, 0);
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // One transaction around the 1,000 inserts keeps the filling from paying a commit for each
        // take.
        db.transaction();
        for (int k = 0; k < 1000; ++k) {
            const QDateTime when = start.addSecs(k);
            const QString path = store.newTakePath({QStringLiteral("900"), 6}, when);
            writeTakeFile(path, tiny, &error);
            store.add({QStringLiteral("900"), 6}, 6, path, 4200, when, &error);
        }
        db.commit();
        NoPlayback playback;
        NoDialogs dialogs;
        NoCapture capture;
        NoWork work;
        NowClock now;
        TakeSession session(store, capture, work, playback, now);
        // The panel is built before the first measurement, so only setSentence, which lists the
        // stored takes, is timed and weighed.
        ShadowingPanel panel(session, dialogs, QStringLiteral("bench"));
        const long before = residentKb();
        const long heapBefore = heapBytes();
        QElapsedTimer clock;
        clock.start();
        // The model file is never created; NoPlayback plays nothing, so its path only has to name
        // the sentence.
        session.setSentence({QStringLiteral("900"), 6, 6, dir.filePath(QStringLiteral("model.wav")), 0, 380});
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const long after = residentKb();
        const long heapAfter = heapBytes();
        std::printf("\n1,000 stored takes of one sentence listed in the panel\n");
        std::printf("| listed | list time ms | heap added KiB | resident memory added KiB |\n|---|---|---|---|\n");
        // The item count shows how many takes the panel really listed, to check against 1,000.
        std::printf("| %d | %.1f | %ld | %ld |\n", panel.takeList()->topLevelItemCount(), ms,
                    (heapAfter - heapBefore) / 1024, after - before);
    }
    // Closing and dropping the handle before removeDatabase frees the connection name while the
    // temporary folder still exists.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("learner"));
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the widgets render without a display; a platform already set in
    // the environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 21;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--runs"));
    // A missing or non-numeric value after --runs gives 0, which std::max turns into 1.
    if (at >= 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());
    const qsizetype pictureAt = args.indexOf(QStringLiteral("--picture"));
    // --picture counts only when a file name follows it; otherwise nothing is saved.
    analyseAndDraw(runs, pictureAt >= 0 && pictureAt + 1 < args.size() ? args[pictureAt + 1] : QString());
    thousandTakes();
    return 0;
}
