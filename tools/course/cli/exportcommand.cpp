// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// orvalen-course export: sentences of a course or the notebook as a card
// package, a transcript, subtitles or the learner's takes for a teacher.
#include "cli/command.h"
#include "clipcommand.h"
#include "coursesource.h"

#include "app/appcontext.h"
#include "export/exportoutput.h"
#include "export/exportrun.h"
#include "import/importedmaterials.h"
#include "import/librarystore.h"
#include "learner/learnerdb.h"
#include "learner/takestore.h"
#include "practice/practicematerial.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace orvalen::course::cli {

namespace {

using namespace orvalen::exporting;

void define(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Exports sentences of a course (its rows, or all) or of the notebook: a card package with each "
        "sentence's clip cut as `orvalen-course clip` cuts it, a bilingual transcript (PDF or HTML), subtitles of "
        "the course's audio (SRT or LRC, times from the marks), or the learner's takes beside the model's clips "
        "for a teacher (a folder, or a .zip file). Written under a temporary name and renamed when whole."));
    // notebook and with-takes are flags; every other option takes a value.
    parser.addOptions({
        {QStringLiteral("program"), QStringLiteral("The program folder holding cEnglish.mdb and source/."),
         QStringLiteral("DIR")},
        {QStringLiteral("code"), QStringLiteral("The course: 900, 365 or import:ID (an imported course)."),
         QStringLiteral("CODE")},
        {QStringLiteral("rows"), QStringLiteral("A row or a range of rows from 1, such as 5 or 5-7."),
         QStringLiteral("A-B")},
        {QStringLiteral("notebook"),
         QStringLiteral("The notebook's sentences (of --code only, where it is given) instead of rows.")},
        {QStringLiteral("format"), QStringLiteral("apkg, pdf, html, srt, lrc or takes."), QStringLiteral("FORMAT")},
        {QStringLiteral("out"),
         QStringLiteral("The file to write (with the format's suffix); for takes a new folder or a .zip file."),
         QStringLiteral("FILE")},
        {QStringLiteral("with-takes"), QStringLiteral("Each card carries the learner's starred or latest take.")},
        {QStringLiteral("learner"),
         QStringLiteral("The folder of the learner's data (learner.db, takes); the trainer's own unless given."),
         QStringLiteral("DIR")},
    });
}

// The per-user data folder of the program itself (not of this tool).
QString learnerDataFolder()
{
    // The program's name is borrowed just long enough to ask for its AppDataLocation, then the
    // tool's own name is restored, so later path lookups in this process are unchanged.
    const QString tool = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("orvalen"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(tool);
    return folder;
}

// The learner's database, read for imported courses, notebook marks of
// imported courses and takes; never set aside or made here.
class LearnerData {
public:
    // Constructing LearnerData does not open the database; open() does that when a method first
    // needs it.
    explicit LearnerData(const QString &folder) : m_folder(folder), m_db(folder, LearnerDb::OnDamage::Refuse) {}

    // Only checks that the file is there, without opening it.
    bool exists() const { return QFileInfo::exists(m_db.path()); }

    void open()
    {
        // The database is opened at most once; later calls return at once.
        if (m_db.isOpen())
            return;
        // The existence check comes first, so the database is never opened where there is none.
        if (!QFileInfo::exists(m_db.path()))
            throw CourseError(QStringLiteral("%1: there is no learner database there").arg(m_db.path()));
        const LearnerDbStatus status = m_db.open();
        // The status message gives the reason when the database stays closed.
        if (!m_db.isOpen())
            throw CourseError(QStringLiteral("%1: cannot be read: %2").arg(m_db.path(), status.message));
    }

    QVector<PracticeMaterial> importedCourses()
    {
        // Imported courses are read with files from the learner folder's "imported" subfolder.
        open();
        import::LibraryStore store(m_db.database(), QDir(m_folder).filePath(QStringLiteral("imported")));
        return import::importedMaterials(store);
    }

    void attachTakesTo(ExportSelection &selection)
    {
        open();
        // Takes are looked up in the learner folder's "takes" subfolder.
        const TakeStore store(m_db.database(), QDir(m_folder).filePath(QStringLiteral("takes")));
        attachTakes(selection, store);
    }

private:
    QString m_folder;
    LearnerDb m_db;
};

AppContext programAt(const QString &dir)
{
    const QFileInfo info(dir);
    if (!info.isDir())
        throw CourseError(QStringLiteral("--program %1: no such folder").arg(dir));
    AppContext app;
    app.AppTitle = appTitle();
    // The folder is made absolute with native separators before it becomes AppDir. cEnglish.mdb is
    // then looked up through that context.
    app.AppDir = appDirFromFolder(QDir::toNativeSeparators(info.absoluteFilePath()), nativeSeparator());
    if (!QFileInfo(app.file(u"cEnglish.mdb")).isFile())
        throw CourseError(QStringLiteral("%1 holds no cEnglish.mdb").arg(dir));
    return app;
}

int run(const QCommandLineParser &parser, Console &console)
{
    const QString command = QStringLiteral("export");
    QString missing;
    const QString program = requiredValue(parser, QStringLiteral("program"), &missing);
    // As in the other commands, each option is asked for only while nothing is missing, so the
    // error names the first absent one of program, format and out.
    const QString formatText =
        missing.isEmpty() ? requiredValue(parser, QStringLiteral("format"), &missing) : QString();
    const QString out = missing.isEmpty() ? requiredValue(parser, QStringLiteral("out"), &missing) : QString();
    if (!missing.isEmpty())
        return usageError(console, command, missing);
    const bool notebook = parser.isSet(QStringLiteral("notebook"));
    const QString code = parser.value(QStringLiteral("code"));
    // With --notebook, --code only narrows the notebook to one course; without it, --code names
    // the course to export.
    if (!notebook && code.isEmpty())
        return usageError(console, command, QStringLiteral("--code is needed unless --notebook is given"));
    if (notebook && parser.isSet(QStringLiteral("rows")))
        return usageError(console, command, QStringLiteral("--rows and --notebook do not go together"));
    // The name is matched in lower case, so "PDF" is accepted; the error shows it as it was typed.
    const std::optional<ExportFormat> format = formatOfName(formatText.toLower());
    if (!format)
        return usageError(
            console, command,
            QStringLiteral("--format must be apkg, pdf, html, srt, lrc or takes, not \"%1\"").arg(formatText));
    // An import code passes if courseIdOfKey reads an id from it. Whether such a course exists is
    // found only against the learner's imported courses below.
    if (!code.isEmpty() && code != u"900" && code != u"365" && !import::LibraryStore::courseIdOfKey(code))
        return usageError(console, command,
                          QStringLiteral("--code must be 900, 365 or import:ID, not \"%1\"").arg(code));
    std::optional<std::pair<int, int>> rows;
    if (parser.isSet(QStringLiteral("rows"))) {
        // parseRows rejects text that is not N or N-M from 1. Whether the rows exist in the course
        // is judged later by rowsOf.
        rows = parseRows(parser.value(QStringLiteral("rows")));
        if (!rows)
            return usageError(console, command,
                              QStringLiteral("--rows must be a row or a range of rows from 1, such as 5 or 5-7"));
    }
    // Checked before any work, so a wrong path is told at once.
    if (const auto problem = refusalOfOutput(out, *format))
        throw CourseError(problem->english);

    // The program folder is checked after the output path, so a wrong --out is reported even when
    // --program is also wrong.
    const AppContext app = programAt(program);
    // --learner replaces the program's own per-user folder.
    LearnerData learner(parser.isSet(QStringLiteral("learner")) ? parser.value(QStringLiteral("learner"))
                                                                : learnerDataFolder());
    QVector<PracticeMaterial> materials = loadBuiltInMaterials(app);
    // The notebook holds the imported courses' marks too, where the learner
    // has imported any; without a learner database it is the courses' own.
    if (code.startsWith(QStringLiteral("import:")) || (notebook && learner.exists()))
        materials += learner.importedCourses();
    // Called after the imported courses are appended, because the notebook takes their marks too
    // where they are loaded.
    refreshNotebook(materials);
    // For the notebook the material is found by kNotebookKey, and code serves only as the filter
    // below.
    const QString key = notebook ? kNotebookKey : code;
    const auto material =
        std::find_if(materials.cbegin(), materials.cend(), [&](const PracticeMaterial &m) { return m.key == key; });
    // An import:ID that is not among the learner's imported courses ends here.
    if (material == materials.cend())
        throw CourseError(QStringLiteral("there is no course %1").arg(code));

    ExportRequest request;
    request.format = *format;
    request.out = out;
    request.withTakes = parser.isSet(QStringLiteral("with-takes"));
    if (rows) {
        QString why;
        // rowsOf refuses a range the course does not hold and gives its reason in why.
        const auto selection = rowsOf(*material, rows->first, rows->second, &why);
        if (!selection)
            throw CourseError(why);
        request.selection = *selection;
    } else if (notebook && !code.isEmpty()) {
        // These are the indexes of notebook sentences whose course equals --code, e.g. only the
        // 900 course's marks.
        QVector<int> ofCourse;
        for (int i = 0; i < material->sentences.size(); ++i)
            if (material->sentences[i].course == code)
                ofCourse << i;
        request.selection = indexesOf(*material, ofCourse, material->title);
    } else {
        request.selection = wholeMaterial(*material);
    }
    // The learner database is opened here only when cards carry takes or the format is takes. An
    // export of a built-in course needs no learner database otherwise.
    if (request.withTakes || *format == ExportFormat::Takes)
        learner.attachTakesTo(request.selection);

    // The counter shows "done of total" for the export's own steps; the third argument is left
    // null.
    const ExportOutcome outcome = runExport(
        request, [&](int done, int total) { console.counter(QStringLiteral("%1 of %2").arg(done).arg(total)); },
        nullptr);
    // The counter line is closed before the summary or the error below is written.
    console.endCounter();
    if (!outcome.ok)
        throw CourseError(outcome.problem.english);
    // The count is of sentences in the selection, whatever the format writes for each.
    console.out(QStringLiteral("%1 sentences written to %2\n").arg(request.selection.sentences.size()).arg(out));
    return kDone;
}

} // namespace

Command exportCommand()
{
    return {"export", "Export sentences as cards, a transcript, subtitles or takes for a teacher.", define, run};
}

} // namespace orvalen::course::cli
