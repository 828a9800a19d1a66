// orvalen-course import: a learner's recording and its text made into a
// course of the learner's library, or with --dry-run only shown.
#include "cli/command.h"
#include "coursesource.h"

#include "import/importjob.h"
#include "import/librarystore.h"
#include "learner/learnerdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>

namespace orvalen::course::cli {

namespace {

using namespace orvalen::import;

void define(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Finds every sentence of a recording, with its text or from its pauses alone, and adds the course to the "
        "learner's library. With --dry-run it adds nothing and prints one line per sentence and per stretch of "
        "audio left over: start ms, end ms, confidence (0-1), ok or why it is flagged, the text (tab-separated)."));
    parser.addOptions({
        {QStringLiteral("audio"), QStringLiteral("The recording (any format FFmpeg reads)."), QStringLiteral("FILE")},
        {QStringLiteral("text"),
         QStringLiteral("Its text: one sentence a line (a Chinese translation after a tab), paragraphs, SRT, VTT or "
                        "LRC. Without it the sentences come from the pauses."),
         QStringLiteral("FILE")},
        {QStringLiteral("name"), QStringLiteral("The course's name in the library."), QStringLiteral("NAME")},
        {QStringLiteral("copy"), QStringLiteral("Copy the recording into the library instead of keeping its path.")},
        {QStringLiteral("dry-run"), QStringLiteral("Print the sentences found; add nothing.")},
    });
}

// The per-user data folder of the program itself (not of this tool).
QString learnerDataFolder()
{
    const QString tool = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("orvalen"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(tool);
    return folder;
}

QString tableOf(const ImportItems &items)
{
    QString table;
    for (const ImportItem &item : items)
        table += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                     .arg(item.start * 10)
                     .arg(item.end * 10)
                     .arg(item.confidence, 0, 'f', 2)
                     .arg(flagReason(item.flag), item.english);
    return table;
}

// Until the learner database's migrations take it over, the library's
// tables are made here in learner.db.
std::int64_t addToLibrary(const QString &name, const QString &audio, bool copy, const ImportItems &items)
{
    // The program's own learner database, opened (and brought up to date)
    // exactly as the program opens it.
    const QString folder = learnerDataFolder();
    // A damaged one is left for the program to set aside, so that what this
    // command says ("nothing was changed") holds.
    LearnerDb learner(folder, LearnerDb::OnDamage::Refuse);
    const LearnerDbStatus status = learner.open();
    if (status.state == LearnerDbStatus::State::Damaged)
        throw CourseError(QStringLiteral("%1: the file is damaged; the trainer sets it aside under a dated name "
                                         "and starts a new one when it next starts")
                              .arg(learner.path()));
    if (!learner.isOpen() || learner.isReadOnly())
        throw CourseError(QStringLiteral("%1: cannot be written: %2")
                              .arg(learner.path(), status.trouble == SqliteTrouble::None
                                                       ? status.message
                                                       : sqliteTroubleEnglish(status.trouble)));
    LibraryStore store(learner.database(), QDir(folder).filePath(QStringLiteral("imported")));
    const auto added = store.addCourse({name, audio, copy, librarySentencesOf(items)});
    if (!added)
        throw CourseError(store.error());
    return *added;
}

int run(const QCommandLineParser &parser, Console &console)
{
    const QString command = QStringLiteral("import");
    QString missing;
    const QString audio = requiredValue(parser, QStringLiteral("audio"), &missing);
    const QString name = requiredValue(parser, QStringLiteral("name"), &missing);
    if (!missing.isEmpty())
        return usageError(console, command, missing);
    if (name.trimmed().isEmpty())
        return usageError(console, command, QStringLiteral("--name needs a name"));
    const QString text = parser.value(QStringLiteral("text"));
    for (const QString &file : {audio, text})
        if (!file.isEmpty() && !QFileInfo(file).isFile())
            throw CourseError(QStringLiteral("%1: no such file").arg(file));

    const std::atomic<bool> cancel{false};
    const bool terminal = Console::stdoutIsTerminal();
    const ImportOutcome outcome = runImport({audio, text}, cancel, [&](int percent) {
        if (terminal)
            console.counter(QStringLiteral("%1 %").arg(percent));
    });
    console.endCounter();
    if (!outcome.ok())
        throw CourseError(outcome.error);
    if (!text.isEmpty())
        console.err(QStringLiteral("%1: %2, %3\n").arg(text, outcome.encoding, outcome.textFormat));
    int flagged = 0;
    for (const ImportItem &item : outcome.items)
        flagged += item.flagged() ? 1 : 0;
    if (parser.isSet(QStringLiteral("dry-run"))) {
        console.out(tableOf(outcome.items));
        return kDone;
    }
    const std::int64_t id = addToLibrary(name, audio, parser.isSet(QStringLiteral("copy")), outcome.items);
    console.out(QStringLiteral("Added \"%1\" (%2): %3 sentences, %4 flagged for a look in the boundary editor.\n")
                    .arg(name.trimmed(), LibraryStore::courseKey(id))
                    .arg(outcome.items.size())
                    .arg(flagged));
    return kDone;
}

} // namespace

Command importCommand()
{
    return {"import", "Add a recording and its text to the learner's library.", define, run};
}

} // namespace orvalen::course::cli
