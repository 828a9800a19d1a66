// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "main/commandline.h"

#include "app/version.h"

#include <QCommandLineParser>

#include <cstdio>

namespace orvalen {

QString versionText()
{
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

std::optional<int> answerCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    // Unknown arguments are not an error: they must not change how it starts.
    parser.parse(arguments);

    QString text;
    if (parser.isSet(version)) {
        text = QStringLiteral("orvalen %1\n").arg(versionText());
    } else if (parser.isSet(help)) {
        // Written here rather than by the parser, which needs an application
        // object, and this answer needs no display.
        text = QStringLiteral("Usage: orvalen [options]\n"
                              "Orvalen %1, a trainer for spoken English for Chinese-speaking learners.\n"
                              "It reads its courses from its program folder and keeps the learner's\n"
                              "notebook and recording in the learner's data folder when that folder\n"
                              "cannot be written; see orvalen(1).\n\n"
                              "Options:\n")
                   .arg(versionText());
        for (const QCommandLineOption &o : {help, version})
            text += QStringLiteral("  -%1, --%2  %3\n")
                        .arg(o.names().at(0), o.names().at(1).leftJustified(8), o.description());
    } else {
        return std::nullopt;
    }
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace orvalen
