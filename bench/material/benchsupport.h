// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/appcontext.h"
#include "app/dialogs.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

namespace orvalen::bench {

// Counts message boxes instead of showing them; a benchmark whose operation
// fails says so in its table.
class CountingDialogs : public Dialogs {
public:
    int messages = 0;
    MsgAnswer message(const QString &, const QString &, MsgButtons, MsgIcon) override
    {
        ++messages;
        return MsgAnswer::Ok;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> openFile(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> saveFile(const QString &, const QString &, bool) override { return std::nullopt; }
};

// A program folder of its own in a temporary directory, so marks never touch
// the real database.
class BenchFolder {
public:
    BenchFolder();
    AppContext app;
    QString dbPath() const { return app.file(u"cEnglish.mdb"); }

    // A copy of a course database when `source` exists, with every fifth
    // record marked so the notebook form has rows; false when there is none.
    bool copyCourse(const QString &source);
    // Generated sentences of everyday length, every fifth one marked.
    void generate(const QString &code, int records);
    int recordCount(const QString &code) const;
    // The Chinese text and rowid of the middle record, for the mark.
    std::pair<QString, qint64> middleRecord(const QString &code) const;

private:
    QTemporaryDir m_tmp;
};

// The course database of the program folder: the argument if given (a folder
// or a file), else the build's program folder.
QString courseDatabase(int argc, char **argv);

// Median and minimum of repeated runs of `op`, in milliseconds.
struct Timing {
    double median = 0;
    double min = 0;
};
Timing timeIt(int repeats, const std::function<void()> &op);

// The floor: the sqlite3 command-line program running `body` `repeats`
// times on the file (each repetition opening it anew, as the program does),
// minus a run that only starts the program and sends its output to
// /dev/null; per operation (a body may hold several), median of 5 runs.
// Nothing when sqlite3 is not installed or the script fails.
std::optional<Timing> sqlite3Floor(const QString &dbPath, const QString &body, int repeats, int operationsPerBody = 1);
QString sqlite3Version();

// Prints one row of the results table.
void printHeader();
void printRow(const QString &what, int records, const Timing &ours, const std::optional<Timing> &floor,
              const QString &note = {});

} // namespace orvalen::bench
