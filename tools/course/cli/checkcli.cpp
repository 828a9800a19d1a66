// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// orvalen-course check: how clearly the built course's voice speaks, by
// speech recognition (the work is in checkcommand.cpp).
#include "checkcommand.h"
#include "cli/command.h"

namespace orvalen::course::cli {

namespace {

void define(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Recognizes every sentence of a built course's audio and prints its word errors, the course's word error "
        "rate and the worst sentences."));
    parser.addOptions({
        {QStringLiteral("program"), QStringLiteral("The program folder."), QStringLiteral("DIR")},
        {QStringLiteral("code"), QStringLiteral("The course: 365 or 900."), QStringLiteral("CODE")},
        {QStringLiteral("every"), QStringLiteral("Check every Nth sentence (1 unless given)."), QStringLiteral("N")},
        {QStringLiteral("models"), QStringLiteral("The PocketSphinx model folder."), QStringLiteral("DIR")},
    });
}

int run(const QCommandLineParser &parser, Console &)
{
    // The command parses its own options: hand them on as they were given.
    QStringList args;
    for (const QString &name :
         {QStringLiteral("program"), QStringLiteral("code"), QStringLiteral("every"), QStringLiteral("models")})
        if (parser.isSet(name))
            args << QStringLiteral("--") + name << parser.value(name);
    return runCheckCommand(args);
}

} // namespace

Command checkCommand()
{
    return {"check", "Measure how clearly the built course's voice speaks.", define, run};
}

} // namespace orvalen::course::cli
