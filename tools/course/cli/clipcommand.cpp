// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// orvalen-course clip: rows of a built course, exactly as the player plays them.
#include "cli/command.h"
#include "clipcommand.h"

namespace orvalen::course::cli {

namespace {

void define(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Renders rows of a built course exactly as the practice window plays them: from 120 ms "
                       "before the first row's speech to 200 ms after the last row's, at the given speed (from the "
                       "mark of the row before to the row's own mark where a row's speech is not known). With "
                       "--whole, from the end of the row before the first to one position unit past the end of the "
                       "last, as the main window plays them."));
    // speed and whole are optional; run requires the other four.
    parser.addOptions({
        {QStringLiteral("program"), QStringLiteral("The program folder holding cEnglish.mdb and source/."),
         QStringLiteral("DIR")},
        {QStringLiteral("code"), QStringLiteral("The course: 365 or 900."), QStringLiteral("CODE")},
        {QStringLiteral("rows"), QStringLiteral("A row or a range of rows from 1, such as 5 or 5-7."),
         QStringLiteral("N[-M]")},
        {QStringLiteral("speed"), QStringLiteral("0.5 to 1.5 in steps of 0.05 (1 unless given)."),
         QStringLiteral("SPEED")},
        {QStringLiteral("out"), QStringLiteral("The file to write: .wav or .mp3."), QStringLiteral("FILE")},
        {QStringLiteral("whole"), QStringLiteral("The whole span between the marks, silences included.")},
    });
}

int run(const QCommandLineParser &parser, Console &console)
{
    const QString command = QStringLiteral("clip");
    ClipOptions options;
    QString missing;
    // Each later option is asked for only while nothing is missing, so the error names the first
    // absent one in the order program, code, rows, out.
    options.programDir = requiredValue(parser, QStringLiteral("program"), &missing);
    if (missing.isEmpty())
        options.code = requiredValue(parser, QStringLiteral("code"), &missing);
    if (missing.isEmpty())
        options.rows = requiredValue(parser, QStringLiteral("rows"), &missing);
    if (missing.isEmpty())
        options.out = requiredValue(parser, QStringLiteral("out"), &missing);
    if (!missing.isEmpty())
        return usageError(console, command, missing);
    // Without --speed, options.speed keeps ClipOptions' own default. The text is handed on as
    // given for runClip to judge.
    if (parser.isSet(QStringLiteral("speed")))
        options.speed = parser.value(QStringLiteral("speed"));
    // --whole chooses the span from the end of the row before to one unit past the last row, as
    // the main window plays it, instead of the padded speech.
    options.wholeSpan = parser.isSet(QStringLiteral("whole"));
    // runClip's result is the process exit code.
    return runClip(options);
}

} // namespace

Command clipCommand()
{
    return {"clip", "Render rows of a built course as the player plays them.", define, run};
}

} // namespace orvalen::course::cli
