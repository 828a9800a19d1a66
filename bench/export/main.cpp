// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The whole 英语900句 course exported as a card package with every clip
// (goal: under 60 s) and as a PDF transcript (goal: under 5 s), through the
// export job the window uses: its progress reported as it goes, and how
// often the progress bar would move.
//
// Usage: bench_export [PROGRAM_DIR] (the build's program folder by default)
#include "app/appcontext.h"
#include "export/exportjob.h"
#include "practice/practicematerial.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

using namespace orvalen;
using namespace orvalen::exporting;

namespace {

QTextStream out(stdout);

struct Result {
    bool ok = false;
    double seconds = 0;
    int updates = 0;
    double longestGap = 0; // seconds between two progress reports, the start and end counted
    qint64 bytes = 0;
};

Result timeExport(const ExportSelection &selection, ExportFormat format, const QString &path)
{
    ExportJob job;
    QEventLoop loop;
    Result r;
    QElapsedTimer clock;
    qint64 last = 0;
    QObject::connect(&job, &ExportJob::progressed, &loop, [&](int done, int total) {
        ++r.updates;
        r.longestGap = std::max(r.longestGap, (clock.elapsed() - last) / 1000.0);
        last = clock.elapsed();
        if (done == total || done % 100 == 0)
            out << "  " << done << " of " << total << " at " << clock.elapsed() / 1000.0 << " s\n" << Qt::flush;
    });
    ExportOutcome outcome;
    QObject::connect(&job, &ExportJob::finished, &loop, [&](const ExportOutcome &o) {
        outcome = o;
        loop.quit();
    });
    ExportRequest request;
    request.selection = selection;
    request.format = format;
    request.out = path;
    clock.start();
    job.start(request);
    loop.exec();
    r.seconds = clock.elapsed() / 1000.0;
    r.longestGap = std::max(r.longestGap, (clock.elapsed() - last) / 1000.0);
    r.ok = outcome.ok;
    r.bytes = QFileInfo(path).size();
    if (!outcome.ok)
        out << "  failed: " << outcome.problem.english << "\n";
    return r;
}

void report(const char *what, const Result &r, double goal)
{
    out << what << ": " << (r.ok ? "" : "FAILED, ") << QString::number(r.seconds, 'f', 2) << " s (goal under " << goal
        << " s: " << (r.ok && r.seconds < goal ? "met" : "NOT met") << "), " << r.bytes / 1024 << " KiB, " << r.updates
        << " progress reports, longest wait between two " << QString::number(r.longestGap, 'f', 2) << " s\n"
        << Qt::flush;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ORVALEN_PROGRAM_DIR);
    AppContext context;
    context.AppDir = QDir(program).absolutePath() + QLatin1Char('/');
    const QVector<PracticeMaterial> materials = loadBuiltInMaterials(context);
    if (materials.isEmpty() || materials.front().sentences.size() < 900) {
        out << "no 英语900句 course in " << program << "\n";
        return 1;
    }
    const ExportSelection course = wholeMaterial(materials.front());
    out << course.sentences.size() << " sentences of " << course.title << "\n" << Qt::flush;
    QTemporaryDir dir;
    report("PDF transcript", timeExport(course, ExportFormat::Pdf, dir.filePath(QStringLiteral("900.pdf"))), 5);
    report("card package with clips", timeExport(course, ExportFormat::Apkg, dir.filePath(QStringLiteral("900.apkg"))),
           60);
    return 0;
}
