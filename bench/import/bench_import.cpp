// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// bench_import [MINUTES...]: how long an import of a recording with its
// text takes, as a multiple of the recording's length (10 and 60 minutes
// unless given), and where the boundaries fall on the test's fixture
// (inside the true pause, wrong but flagged, wrong and not flagged, missed).
// bench_import --short [SENTENCES...]: the same time for short clips of the
// fixture's first sentences (3, 6 and 10 unless given), where the fixed
// costs of an import show.
// bench_import --pauses: the pauses the pause detector finds on the fixture
// with the rules for recordings and with the rules for takes, against the
// fixture's true pauses.

#include "importfixture.h"

#include "analysis/frames.h"
#include "analysis/pausedetector.h"
#include "analysis/speech.h"
#include "import/analysisaudio.h"
#include "import/importjob.h"
#include "import/sentencealigner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace orvalen::import;
using namespace orvalen::test;

namespace {

bool timeImport(double minutes, int sentences = 0)
{
    QTemporaryDir dir;
    FixtureOptions options;
    options.minutes = minutes;
    options.sentences = sentences;
    const ImportFixture fixture = makeImportFixture(dir.path(), options);
    if (!fixture.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(fixture.error));
        return false;
    }
    const std::atomic<bool> cancel{false};
    QElapsedTimer timer;
    timer.start();
    const ImportOutcome outcome = runImport({fixture.audioPath, fixture.textPath}, cancel);
    const double seconds = double(timer.elapsed()) / 1000.0;
    if (!outcome.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.error));
        return false;
    }
    const double audioSeconds = double(fixture.units) / 100.0;
    const BoundaryTable table = boundaryTable(outcome.items, fixture);
    std::printf("%8.1f min %9zu %9.1f s %8.3fx %8d/%-6d %8d %12d\n", audioSeconds / 60.0, outcome.items.size(), seconds,
                seconds / audioSeconds, table.inside, table.boundaries, table.wrongFlagged, table.wrongUnflagged);
    return true;
}

bool boundaryRow(const char *name, const ImportFixture &fixture, const QString &text)
{
    const std::atomic<bool> cancel{false};
    const ImportOutcome outcome = runImport({fixture.audioPath, text}, cancel);
    if (!outcome.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.error));
        return false;
    }
    const BoundaryTable t = boundaryTable(outcome.items, fixture);
    int flagged = 0;
    for (const ImportItem &item : outcome.items)
        flagged += item.flagged() ? 1 : 0;
    std::printf("%-22s %10d %8d %8d %12d %10d %8d\n", name, t.boundaries, t.inside, t.wrongFlagged, t.wrongUnflagged,
                t.sentencesMissed, flagged);
    return true;
}

bool pauseRows()
{
    QTemporaryDir dir;
    const ImportFixture fixture = makeImportFixture(dir.path());
    const std::atomic<bool> cancel{false};
    const orvalen::MonoDecode decoded =
        orvalen::decodeMono(fixture.audioPath, orvalen::import::analysisRequest(cancel));
    if (!fixture.ok || !decoded.ok()) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(fixture.ok ? analysisFailure(fixture.audioPath, decoded) : fixture.error));
        return false;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> recording;
    const std::vector<orvalen::Span> speech =
        orvalen::PauseDetector(decoded.signal.samples).speech(kSentencePauseUnits);
    for (std::size_t k = 0; k + 1 < speech.size(); ++k)
        recording.emplace_back(speech[k].end, speech[k + 1].start);
    // As the takes use them: on the analysis frames' levels.
    std::vector<std::pair<std::int64_t, std::int64_t>> take;
    for (const orvalen::TimeSpan &p : orvalen::findSpeech(orvalen::analyseFrames(decoded.signal)).pauses)
        take.emplace_back(std::llround(p.start * 100), std::llround(p.end * 100));
    std::printf("Pauses on the test fixture (noise 20 dB under the voice):\n");
    std::printf("%-34s %s\n", "rules for recordings (import)", qPrintable(pauseTable(recording, fixture).text()));
    std::printf("%-34s %s\n", "rules for takes (comparison)", qPrintable(pauseTable(take, fixture).text()));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--pauses")
        return pauseRows() ? 0 : 1;
    if (args.value(0) == u"--short") {
        args.removeFirst();
        QList<int> counts;
        for (const QString &arg : args)
            counts << arg.toInt();
        if (counts.isEmpty())
            counts = {3, 6, 10};
        std::printf("Import time of short clips with their text (%d threads):\n", QThread::idealThreadCount());
        std::printf("%12s %9s %11s %9s %15s %8s %12s\n", "audio", "sentences", "time", "x real", "inside", "flagged",
                    "not flagged");
        for (int count : counts)
            if (!timeImport(0, count))
                return 1;
        return 0;
    }
    QList<double> minutes;
    for (const QString &arg : args)
        minutes << arg.toDouble();
    if (minutes.isEmpty())
        minutes = {10, 60};

    std::printf("Boundaries on the test fixture (40 sentences, one missing from the audio, one extra):\n");
    std::printf("%-22s %10s %8s %8s %12s %10s %8s\n", "text", "boundaries", "inside", "flagged", "not flagged",
                "missed", "flags");
    QTemporaryDir dir;
    const ImportFixture fixture = makeImportFixture(dir.path());
    if (!fixture.ok || !boundaryRow("one sentence a line", fixture, fixture.textPath)
        || !boundaryRow("SRT 1.5 s late", fixture, fixture.srtPath) || !boundaryRow("none (pauses)", fixture, {}))
        return 1;

    std::printf("\nImport time with the text (%d threads):\n", QThread::idealThreadCount());
    std::printf("%12s %9s %11s %9s %15s %8s %12s\n", "audio", "sentences", "time", "x real", "inside", "flagged",
                "not flagged");
    for (double m : minutes)
        if (!timeImport(m))
            return 1;
    return 0;
}
