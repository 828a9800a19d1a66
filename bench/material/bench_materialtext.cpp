// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The text view of the 900 course beside only reading the same records.
#include "benchsupport.h"

#include "material/materialdb.h"
#include "material/materialtext.h"

#include <QCoreApplication>

#include <cstdio>

using namespace orvalen;
using namespace orvalen::bench;

// Times the text view of code "900", a bare cursor walk over the same table, and the notebook
// text. The first two share sqlite3's SELECT as their floor.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString course = courseDatabase(argc, argv);
    BenchFolder folder;
    QString source = course;
    if (!folder.copyCourse(course)) {
        folder.generate(QStringLiteral("365"), 365);
        folder.generate(QStringLiteral("900"), 900);
        source = QStringLiteral("generated (no course database found)");
    }
    const int records = folder.recordCount(QStringLiteral("900"));
    const int repeats = 50;
    CountingDialogs dialogs;
    MaterialDb db(folder.app, dialogs);

    qsizetype chars = 0;
    // chars keeps the length of the last text built, for the row's note.
    const Timing view = timeIt(repeats, [&] { chars = ShowMaterialText(db, QStringLiteral("900"), false).size(); });

    // The same opening and reading, without building the text.
    qsizetype read = 0;
    // Opens the table, sums the lengths of the english and chinese fields of every record, and
    // closes it. The gap between this row and the view is the cost of building the text.
    const Timing reading = timeIt(repeats, [&] {
        db.OpenMaterialTable(QStringLiteral("900"));
        MaterialCursor *c = db.cursor();
        // Reset on each run, so the printed count is that of one run, not the sum of all 50.
        read = 0;
        for (c->MoveFirst(); !c->atEnd(); c->MoveNext())
            read += c->field(QStringLiteral("english")).toString().size()
                    + c->field(QStringLiteral("chinese")).toString().size();
        c->Close();
    });

    // The record count given for this row is the 365 table's plus the 900 table's. It has no
    // sqlite3 floor, so its ratio is left blank.
    const Timing notebook = timeIt(repeats, [&] { ShowNotebookText(db); });

    // Empty when sqlite3 is missing or its script fails; printRow then prints "n/a".
    const std::optional<Timing> floor =
        sqlite3Floor(folder.dbPath(), QStringLiteral("SELECT * FROM en900 ORDER BY rowid;"), repeats);

    std::printf("Sentence material: the text view\n");
    std::printf("course database: %s\n", source.toUtf8().constData());
    std::printf("sqlite3: %s; times per call, opening the file anew each time\n\n",
                sqlite3Version().toUtf8().constData());
    printHeader();
    printRow(QStringLiteral("text view of the 900 course"), records, view, floor,
             QStringLiteral("%1 characters").arg(chars));
    printRow(QStringLiteral("only reading the same records"), records, reading, floor,
             QStringLiteral("%1 characters read").arg(read));
    printRow(QStringLiteral("notebook text (365 then 900)"), records + folder.recordCount(QStringLiteral("365")),
             notebook, std::nullopt);
    return 0;
}
