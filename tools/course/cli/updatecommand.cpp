// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// orvalen-course update: a newer version of the courses into a program folder.
#include "cli/command.h"
#include "coursebuild.h"

#include <QDir>

namespace orvalen::course::cli {

namespace {

// Both options are plain values. run checks that each was given, collecting every missing one into
// a single usage error.
void define(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Takes every course of the database NEWER.mdb into DIR/cEnglish.mdb, which is made\n"
                       "when missing: the courses replace DIR's, and the notebook keeps the sentences that\n"
                       "are still in them (found by their Chinese text). The course audio is not touched."));
    parser.addOptions({
        {QStringLiteral("from"), QStringLiteral("The database holding the newer courses."),
         QStringLiteral("NEWER.mdb")},
        {QStringLiteral("out"), QStringLiteral("The program folder to write into."), QStringLiteral("DIR")},
    });
}

int run(const QCommandLineParser &parser, Console &console)
{
    QString missing;
    const QString from = requiredValue(parser, QStringLiteral("from"), &missing);
    const QString out = requiredValue(parser, QStringLiteral("out"), &missing);
    if (!missing.isEmpty())
        return usageError(console, QStringLiteral("update"), missing);
    // updateCourses does the whole transfer. Its summary lists each course taken, by code and
    // sentence count, and the database written.
    const UpdateSummary s = updateCourses(from, out);
    QStringList taken;
    // Each course prints as, for example, "en365 (120 sentences)". An empty list prints "no
    // course" instead.
    for (const auto &[code, sentences] : s.courses)
        taken << QStringLiteral("en%1 (%2 sentences)").arg(code).arg(sentences);
    // Paths are shown with the platform's separators, so on Windows they read as backslash paths.
    console.out(QStringLiteral("%1: took %2 from %3\n")
                    .arg(QDir::toNativeSeparators(s.databasePath),
                         taken.isEmpty() ? QStringLiteral("no course") : taken.join(QStringLiteral(", ")),
                         QDir::toNativeSeparators(from)));
    return kDone;
}

} // namespace

Command updateCommand()
{
    return {"update", "Take newer courses into a program folder, keeping the notebook.", define, run};
}

} // namespace orvalen::course::cli
