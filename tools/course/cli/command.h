// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

// One subcommand of orvalen-course. Each lives in its own file and is listed
// once in commands.cpp; main() parses the command line for it and runs it.

#include <QCommandLineParser>
#include <QString>

#include <cstdio>
#include <vector>

namespace orvalen::course::cli {

inline constexpr int kDone = 0;
inline constexpr int kRefused = 1; // the input was refused; nothing was changed
inline constexpr int kUsage = 2;   // the command line itself is wrong

// Output to the terminal, with a progress counter that a later message must
// not run into.
class Console {
public:
    void out(const QString &text) { write(stdout, text); }
    void err(const QString &text) { write(stderr, text); }
    // Rewrites the counter line in place; only where stdout is a terminal.
    void counter(const QString &text);
    // Ends an open counter line, so what follows starts on a line of its own.
    void endCounter();
    static bool stdoutIsTerminal();

private:
    void write(FILE *stream, const QString &text);
    bool m_counterOpen = false;
};

struct Command {
    const char *name;
    const char *summary; // one line in the overview of `orvalen-course --help`
    // Adds the command's options and positional arguments to its own parser.
    void (*define)(QCommandLineParser &parser);
    // Runs with the parsed command line. A wrong option value is reported
    // with usageError(); a refused input throws CourseError.
    int (*run)(const QCommandLineParser &parser, Console &console);
};

// Every command, in the order the overview lists them.
const std::vector<Command> &commands();

// Prints "orvalen-course <command>: <problem>" and the hint to --help.
int usageError(Console &console, const QString &command, const QString &problem);

// The values of options every command declares the same way.
QString requiredValue(const QCommandLineParser &parser, const QString &option, QString *missing);

} // namespace orvalen::course::cli
