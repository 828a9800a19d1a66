// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "checkcommand.h"

#include "coursecheck.h"

#include <QCommandLineParser>
#include <QDir>

#include <algorithm>
#include <cstdio>

#ifndef ORVALEN_SPHINX_MODEL_DIR
// The model folder --models falls back to, unless the build defines another.
#define ORVALEN_SPHINX_MODEL_DIR "/usr/share/pocketsphinx/model"
#endif

namespace orvalen::course {

const char kCheckUsage[] = "  orvalen-course check --program DIR --code 365|900 [--every N] [--models DIR]\n"
                           "      recognizes every sentence (or every Nth) of DIR/source/CODE.sec with\n"
                           "      PocketSphinx and prints each sentence's word errors, the course's word\n"
                           "      error rate and the 20 worst sentences.\n";

namespace {

// The most sentences the worst list prints; more are cut after sorting.
constexpr int kWorstShown = 20;

void out(const QString &text)
{
    // Text is converted to the local 8-bit encoding and flushed at once, so each line reaches a
    // pipe or log file without waiting for the buffer.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

QString errorsText(const SentenceCheck &s)
{
    // Gives, e.g., "1 word error of 5 (1 substituted, 0 left out, 0 added)". The plural s is added
    // for every total but 1, zero included.
    return QStringLiteral("%1 word error%2 of %3 (%4 substituted, %5 left out, %6 added)")
        .arg(s.errors.total())
        .arg(s.errors.total() == 1 ? QString() : QStringLiteral("s"))
        .arg(s.words)
        .arg(s.errors.substituted)
        .arg(s.errors.leftOut)
        .arg(s.errors.added);
}

} // namespace

int runCheckCommand(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("program folder"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption code(QStringLiteral("code"), QStringLiteral("course code"), QStringLiteral("CODE"));
    const QCommandLineOption every(QStringLiteral("every"), QStringLiteral("check every Nth sentence"),
                                   QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption models(QStringLiteral("models"), QStringLiteral("PocketSphinx model folder"),
                                    QStringLiteral("DIR"), QStringLiteral(ORVALEN_SPHINX_MODEL_DIR));
    parser.addOptions({program, code, every, models});
    // The problem and the usage lines go to stderr, and 2 is returned as the exit code of a wrong
    // command line.
    const auto usage = [](const QString &problem) {
        std::fputs(QStringLiteral("orvalen-course: %1\nusage:\n%2")
                       .arg(problem, QLatin1String(kCheckUsage))
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 2;
    };
    // QCommandLineParser takes the first entry as the program's name, so one is put before args,
    // which start after the command's name.
    if (!parser.parse(QStringList{QStringLiteral("orvalen-course")} + args))
        return usage(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected \"%1\"").arg(parser.positionalArguments().first()));
    if (!parser.isSet(program) || !parser.isSet(code))
        return usage(QStringLiteral("check needs --program and --code"));
    bool ok = false;
    CheckOptions options;
    options.programDir = parser.value(program);
    options.code = parser.value(code);
    // ok is false for text that is not a whole number; when --every is absent its default "1"
    // parses.
    options.every = parser.value(every).toInt(&ok);
    options.modelDir = parser.value(models);
    if (!ok || options.every < 1)
        return usage(QStringLiteral("--every needs a whole number from 1"));

    // Recognition runs with no progress callback, and a CourseError it throws passes to the
    // caller.
    const CourseCheck check = checkCourse(options, {});
    for (const SentenceCheck &s : check.sentences)
        out(QStringLiteral("sentence %1: %2\n  said:  %3\n  heard: %4\n")
                .arg(s.row)
                .arg(errorsText(s), s.english, s.heard));

    // The rate is printed as a percentage with one decimal (0.125 prints as 12.5). The ", every
    // Nth" suffix appears only when N is above 1.
    out(QStringLiteral("\ncourse %1: word error rate %2 % (%3 errors in %4 words, %5 sentences%6)\n")
            .arg(options.code)
            .arg(100.0 * check.wordErrorRate(), 0, 'f', 1)
            .arg(check.errors())
            .arg(check.words())
            .arg(check.sentences.size())
            .arg(options.every > 1 ? QStringLiteral(", every %1th").arg(options.every) : QString()));

    // Sentences the practice window cannot play as speech alone: a damaged
    // or silent stretch, a word cut at a mark, a sentence far too quiet.
    out(QStringLiteral("speech not found: %1 sentence%2\n")
            .arg(check.speech.size())
            .arg(check.speech.size() == 1 ? "" : "s"));
    // Rows are right-aligned in four columns, as in the worst list below.
    for (const SpeechCheck &s : check.speech)
        out(QStringLiteral("  %1: %2 (plays from mark to mark) | %3\n").arg(s.row, 4).arg(s.problem, s.english));

    // These are pointers into check.sentences, which lives until this function returns.
    std::vector<const SentenceCheck *> worst;
    for (const SentenceCheck &s : check.sentences)
        if (s.errors.total() > 0)
            worst.push_back(&s);
    // Most errors first; among equals the larger share of the sentence.
    std::stable_sort(worst.begin(), worst.end(), [](const SentenceCheck *a, const SentenceCheck *b) {
        if (a->errors.total() != b->errors.total())
            return a->errors.total() > b->errors.total();
        // Cross-multiplication compares shares without dividing. With 2 errors of 4 words against
        // 2 of 10, 2×10=20 > 2×4=8, so the 4-word sentence comes first. stable_sort keeps row
        // order for full ties.
        return a->errors.total() * b->words > b->errors.total() * a->words;
    });
    // Sentences past the 20 worst are dropped.
    if (worst.size() > size_t(kWorstShown))
        worst.resize(size_t(kWorstShown));
    out(QStringLiteral("worst %1:\n").arg(worst.size()));
    for (const SentenceCheck *s : worst)
        out(QStringLiteral("  %1: %2 of %3: %4 | %5\n")
                .arg(s->row, 4)
                .arg(s->errors.total())
                .arg(s->words)
                .arg(s->english, s->heard));
    // The exit code is 0 whatever the error rate.
    return 0;
}

} // namespace orvalen::course
