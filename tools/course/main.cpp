// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// orvalen-course: builds the program's courses and its default recording.
// Each subcommand lives in cli/ with its own options; this file only finds
// the command and hands it its part of the command line.

#include "cli/command.h"
#include "coursesource.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <csignal>
#include <cstring>
#include <memory>

namespace {

using namespace orvalen::course;
using namespace orvalen::course::cli;

const Command *findCommand(const QString &name)
{
    for (const Command &c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// The toolkit's usage line names the program by the path it was started
// with and leaves the command out: this one names both.
QString withUsageLine(const QString &helpText, const QString &usage)
{
    return QStringLiteral("Usage: orvalen-course ") + usage + helpText.mid(helpText.indexOf(QLatin1Char('\n')));
}

QString overview(const QCommandLineParser &top)
{
    QString text = withUsageLine(top.helpText(), QStringLiteral("[options] COMMAND [options]"));
    text += QStringLiteral("\nCommands:\n");
    for (const Command &c : commands())
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(c.name), -9).arg(QLatin1String(c.summary));
    text += QStringLiteral("\n\"orvalen-course COMMAND --help\" lists the command's options.\n");
    return text;
}

int runCommand(const Command &command, const QStringList &arguments, Console &console)
{
    const QString name = QLatin1String(command.name);
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    command.define(parser);
    if (!parser.parse(QStringList{QStringLiteral("orvalen-course")} + arguments))
        return usageError(console, name, parser.errorText());
    if (parser.isSet(help)) {
        console.out(withUsageLine(parser.helpText(), QLatin1String(command.name) + QStringLiteral(" [options]")));
        return kDone;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(console, name,
                          QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    try {
        return command.run(parser, console);
    } catch (const CourseError &error) {
        console.err(QStringLiteral("orvalen-course: refused, nothing was changed:\n%1\n").arg(error.text));
        return kRefused;
    }
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // Past a file-size limit a write fails and the command cleans up and
    // says so; the signal's default would kill it with its files half made.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Qt Sql loads its SQLite driver as a plugin, which needs an application.
    // The export's PDF lays text out in fonts, which takes a GUI application;
    // with no window to show it draws offscreen.
    const bool needsFonts = argc > 1 && std::strcmp(argv[1], "export") == 0;
    if (needsFonts && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        needsFonts ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvalen-course"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ORVALEN_VERSION));
    Console console;

    // Everything after the command's name belongs to the command.
    QCommandLineParser top;
    top.setApplicationDescription(QStringLiteral("Builds the courses of the Orvalen trainer."));
    top.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = top.addHelpOption();
    const QCommandLineOption version = top.addVersionOption();
    top.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do (see below)."),
                              QStringLiteral("COMMAND [options]"));
    if (!top.parse(QCoreApplication::arguments()))
        return usageError(console, QString(), top.errorText());
    if (top.isSet(version)) {
        console.out(QStringLiteral("orvalen-course %1\n").arg(QCoreApplication::applicationVersion()));
        return kDone;
    }
    QStringList rest = top.positionalArguments();
    if (top.isSet(help) || rest.value(0) == u"help") {
        console.out(overview(top));
        return kDone;
    }
    if (rest.isEmpty())
        return usageError(console, QString(), QStringLiteral("no command"));
    const QString name = rest.takeFirst();
    const Command *command = findCommand(name);
    if (!command)
        return usageError(console, QString(), QStringLiteral("unknown command \"%1\"").arg(name));
    return runCommand(*command, rest, console);
}
