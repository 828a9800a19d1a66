// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// orvalen-course build: a course's audio file and its table of cEnglish.mdb.
#include "cli/command.h"
#include "courseaudio.h"
#include "coursebuild.h"

#include <QDir>
#include <QElapsedTimer>

namespace orvalen::course::cli {

namespace {

// Units are hundredths of a second: 360000 units is 3600 s and prints "1:00:00". Hours are not
// padded; minutes and seconds take two digits.
QString clock(int64_t units)
{
    const int64_t seconds = units / 100;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void define(QCommandLineParser &parser)
{
    // The help text is assembled when the options are defined, so the voice list follows
    // voiceChoices().
    QString description =
        QStringLiteral("Speaks or reads every sentence of FILE.tsv and writes DIR/source/CODE.sec and the\n"
                       "table enCODE of DIR/cEnglish.mdb; the other table stays, and so do the notebook\n"
                       "marks of sentences that are still in the course.\n"
                       "FILE.tsv is UTF-8, one sentence a line: id<TAB>Chinese<TAB>English[<TAB>recording],\n"
                       "the recording's path relative to FILE.tsv's folder. The id is a whole number given\n"
                       "once and never reused: the learner's takes and log follow it. Lines starting with\n"
                       "'#' are topic headings (the two voices take turns by topic); '# next id: N' names\n"
                       "the id the next new sentence takes. Blank lines are skipped.\n"
                       "Words listed in pronunciation.tsv beside FILE.tsv are spoken as respelt there.\n"
                       "\nVoices (--voice):");
    // Each name is left-aligned in nine columns so the descriptions line up; a longer name pushes
    // its description right.
    for (const VoiceChoice &v : voiceChoices())
        description += QStringLiteral("\n  %1  %2").arg(QLatin1String(v.name), -9).arg(QLatin1String(v.description));
    parser.setApplicationDescription(description);
    // voice defaults to defaultVoice(), and no-respell is a flag that takes no value.
    parser.addOptions({
        {QStringLiteral("code"), QStringLiteral("The course: 365 or 900."), QStringLiteral("CODE")},
        {QStringLiteral("sentences"), QStringLiteral("The course's sentences."), QStringLiteral("FILE.tsv")},
        {QStringLiteral("out"), QStringLiteral("The program folder to write into."), QStringLiteral("DIR")},
        {QStringLiteral("voice"),
         QStringLiteral("Who speaks the sentences without a recording: alternate (the default) or one voice "
                        "from the list above for every sentence."),
         QStringLiteral("NAME"), defaultVoice()},
        {QStringLiteral("no-respell"),
         QStringLiteral("Speak every word as written, without pronunciation.tsv (to hear what it mends).")},
    });
}

int run(const QCommandLineParser &parser, Console &console)
{
    QString missing;
    // A braced list is evaluated left to right, and requiredValue keeps only the first absent
    // option. The error therefore names the first of code, sentences and out that is missing.
    const BuildOptions options{requiredValue(parser, QStringLiteral("code"), &missing),
                               requiredValue(parser, QStringLiteral("sentences"), &missing),
                               requiredValue(parser, QStringLiteral("out"), &missing),
                               parser.value(QStringLiteral("voice")), !parser.isSet(QStringLiteral("no-respell"))};
    if (!missing.isEmpty())
        return usageError(console, QStringLiteral("build"), missing);
    // The voice is refused before buildCourse is called, so nothing is built with an unknown
    // voice.
    if (!isVoiceName(options.voice)) {
        QStringList names;
        for (const VoiceChoice &v : voiceChoices())
            names << QLatin1String(v.name);
        return usageError(console, QStringLiteral("build"),
                          QStringLiteral("unknown voice \"%1\"; the voices are %2")
                              .arg(options.voice, names.join(QStringLiteral(", "))));
    }

    // A counter on a terminal; a log or a build system gets the summary only.
    const QString label = QStringLiteral("course %1").arg(options.code);
    Progress progress;
    // Off a terminal progress stays empty. The lambda captures console and label by reference, and
    // both outlive the buildCourse call.
    if (Console::stdoutIsTerminal())
        progress = [&](int done, int total) {
            console.counter(QStringLiteral("%1: sentence %2 of %3").arg(label).arg(done).arg(total));
        };
    QElapsedTimer timer;
    timer.start();
    const BuildSummary s = buildCourse(options, progress);
    // console.err ends an open counter line first, so the first warning starts on a line of its
    // own.
    for (const QString &warning : s.warnings)
        console.err(QStringLiteral("warning: %1\n").arg(warning));
    // Sizes are whole kB (bytes / 1024, rounded down) and the time is in seconds with one decimal,
    // measured around buildCourse alone.
    console.out(
        QStringLiteral("%1: %2 sentences, %3 of audio (last mark %4), %5 kB in %6 s\n"
                       "  %7\n  table en%8 of %9\n")
            .arg(label)
            .arg(s.sentences)
            .arg(clock(s.totalUnits))
            .arg(s.lastMark)
            .arg(s.audioBytes / 1024)
            .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1)
            .arg(QDir::toNativeSeparators(s.audioPath), options.code, QDir::toNativeSeparators(s.databasePath)));
    // A course read other than the courses' own way says so, so a test build
    // is not taken for one to ship.
    if (options.voice != defaultVoice() || !options.respell)
        console.out(QStringLiteral("  read by %1%2\n")
                        .arg(options.voice, options.respell ? QString() : QStringLiteral(", every word as written")));
    return kDone;
}

} // namespace

Command buildCommand()
{
    // The fields are name, summary, define and run, in the order Command declares them.
    return {"build", "Build a course's audio and its table of cEnglish.mdb.", define, run};
}

} // namespace orvalen::course::cli
