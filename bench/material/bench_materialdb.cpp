// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Loading the sentence list and marking a sentence, beside the same SQL run
// by the sqlite3 command-line program on the same file (the floor).
#include "benchsupport.h"

#include "material/materialdb.h"
#include "material/sentencelist.h"

#include <QCoreApplication>

#include <cstdio>

using namespace orvalen;
using namespace orvalen::bench;

namespace {

// Runs LoadMaterialList on code "900", first in the normal form and then in the notebook form.
// Both are set beside sqlite3 running an unfiltered SELECT of en900 on the same file, so the
// notebook row's ratio compares against reading every record.
void benchLoads(BenchFolder &folder, const QString &label)
{
    const int records = folder.recordCount(QStringLiteral("900"));
    // Tables of more than 5000 records get 10 repeats instead of 50, so the 30,000-record table
    // stays short: 10 runs there instead of 50.
    const int repeats = records > 5000 ? 10 : 50;
    CountingDialogs dialogs;
    MaterialDb db(folder.app, dialogs);
    const QString select = QStringLiteral("SELECT * FROM en900 ORDER BY rowid;");
    for (bool notebook : {false, true}) {
        int rows = 0;
        const Timing t = timeIt(repeats, [&] {
            SentenceList list;
            list.NotebookMode = notebook;
            LoadMaterialList(db, list, QStringLiteral("900"), notebook);
            // The count from the last run is printed as the row's note.
            rows = list.count();
        });
        printRow(QStringLiteral("load %1, %2").arg(label, notebook ? "notebook" : "normal"), records, t,
                 sqlite3Floor(folder.dbPath(), select, repeats), QStringLiteral("%1 rows").arg(rows));
    }
}

// Marks and then unmarks the middle record of code "900" through a list whose only row carries
// that record's Chinese text. sqlite3 runs the same lookup and update as its floor.
void benchMark(BenchFolder &folder, const QString &label)
{
    const int records = folder.recordCount(QStringLiteral("900"));
    const auto [chinese, rowid] = folder.middleRecord(QStringLiteral("900"));
    SentenceList list;
    SentenceRow row;
    row.number = QStringLiteral("1");
    row.chinese = chinese;
    row.code = QStringLiteral("900");
    list.append(row);

    CountingDialogs dialogs;
    MaterialDb db(folder.app, dialogs);
    const int repeats = 50;
    const Timing mark = timeIt(repeats, [&] {
        db.MarkNotebook(list, 1, true);
        db.MarkNotebook(list, 1, false);
    });
    // Each timed run does two marks (set, then clear), so halving gives the time of one mark. A
    // run with a 4 ms median reports 2 ms.
    const Timing halved{mark.median / 2, mark.min / 2};

    QString literal = chinese;
    // Single quotes are doubled for the SQL string literal, so "it's" becomes "it''s".
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    // A copy: clang 14 does not let a lambda capture a structured binding.
    const auto markedRow = rowid;
    // One mark as SQL: a write transaction that looks up the rowid by Chinese text through the
    // en900_chinese index, then updates the record's isreaded flag.
    const auto sql = [&](int flag) {
        return QStringLiteral("BEGIN IMMEDIATE;\n"
                              "SELECT rowid FROM en900 INDEXED BY en900_chinese "
                              "WHERE chinese = '%1' ORDER BY rowid LIMIT 1;\n"
                              "UPDATE en900 SET isreaded = %2 WHERE rowid = %3;\n"
                              "COMMIT;\n")
            .arg(literal)
            .arg(flag)
            .arg(markedRow);
    };
    // Each repetition sets and then clears the mark, reopening the file between the two, so every
    // repetition leaves the record as it found it. The 2 passed with it makes the floor per mark,
    // like halved.
    const QString body = sql(1) + QStringLiteral(".open \"%1\"\n").arg(folder.dbPath()) + sql(0);
    // Any message box raised during the marks means a mark failed, and its count replaces the
    // note.
    printRow(QStringLiteral("mark or unmark one sentence, %1").arg(label), records, halved,
             sqlite3Floor(folder.dbPath(), body, repeats, 2),
             dialogs.messages ? QStringLiteral("%1 FAILED").arg(dialogs.messages)
                              : QStringLiteral("one transaction each"));
}

} // namespace

// Uses a copy of the course database when one is found, and generated 365 and 900 tables
// otherwise. A generated 30,000-record table measures how the times grow with size.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString course = courseDatabase(argc, argv);

    BenchFolder courseFolder;
    QString source = course;
    if (!courseFolder.copyCourse(course)) {
        courseFolder.generate(QStringLiteral("365"), 365);
        courseFolder.generate(QStringLiteral("900"), 900);
        source = QStringLiteral("generated (no course database found)");
    }
    BenchFolder large;
    large.generate(QStringLiteral("900"), 30000);

    std::printf("Sentence material: list loads and notebook marks\n");
    std::printf("course database: %s\n", source.toUtf8().constData());
    std::printf("sqlite3: %s; times per operation, opening the file anew each time\n\n",
                sqlite3Version().toUtf8().constData());
    printHeader();
    benchLoads(courseFolder, QStringLiteral("900 course"));
    benchLoads(large, QStringLiteral("generated table"));
    benchMark(courseFolder, QStringLiteral("900 course"));
    benchMark(large, QStringLiteral("generated table"));
    return 0;
}
