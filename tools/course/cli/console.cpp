// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "cli/command.h"

#ifdef Q_OS_WIN
#include <io.h>
// The Windows runtime names these with a leading underscore; the macros let the code below use the
// POSIX names.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace orvalen::course::cli {

bool Console::stdoutIsTerminal()
{
    // True only when stdout itself is a terminal; a redirect to a file or a pipe gives false.
    return isatty(fileno(stdout));
}

void Console::write(FILE *stream, const QString &text)
{
    // An open counter line is ended first, so a message never continues on the counter's line.
    endCounter();
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

void Console::counter(const QString &text)
{
    // The carriage return moves to the start of the line, so each count writes over the last. No
    // newline is written until endCounter().
    std::fputs(('\r' + text).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    m_counterOpen = true;
}

void Console::endCounter()
{
    if (!m_counterOpen)
        return;
    m_counterOpen = false;
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

int usageError(Console &console, const QString &command, const QString &problem)
{
    const QString who =
        command.isEmpty() ? QStringLiteral("orvalen-course") : QStringLiteral("orvalen-course %1").arg(command);
    console.err(QStringLiteral("%1: %2\nTry \"%1 --help\".\n").arg(who, problem));
    return kUsage;
}

QString requiredValue(const QCommandLineParser &parser, const QString &option, QString *missing)
{
    // Only the first absent option is recorded. The value is returned either way and is empty when
    // unset.
    if (!parser.isSet(option) && missing->isEmpty())
        *missing = QStringLiteral("--%1 is required").arg(option);
    return parser.value(option);
}

} // namespace orvalen::course::cli
