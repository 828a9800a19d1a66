// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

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
#include <QTemporaryFile>

#include <optional>
#include <utility>

namespace orvalen::course::cli {

namespace {

using namespace orvalen::import;

// Registers the import options. None is marked required here: run checks --audio and --name itself
// through requiredValue, while --text, --copy and --dry-run may be left out.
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
    // QStandardPaths builds AppDataLocation from the application name, so the name is switched to
    // the program's for this one lookup. The next lines restore it, and the rest of the tool keeps
    // its own name.
    QCoreApplication::setApplicationName(QStringLiteral("orvalen"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(tool);
    return folder;
}

// Writes one tab-separated line per item. start and end are counted in tens of milliseconds, so
// they are multiplied by 10 to give the milliseconds the help text promises: a start of 123 prints
// as 1230. Confidence is printed with two decimals, e.g. 0.87.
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

// Where the course will go, checked before the analysis, so a library that
// cannot take it is told at once, not after minutes of work; the learner
// database is opened only to add the course, so a refused import leaves it
// as it was.
class Library {
public:
    // Every check that can fail without the learner database runs here, before any analysis
    // starts. The audio folder is only probed with --copy, since only then is a file written
    // there. A database file that does not exist yet passes, and open() in add makes it later.
    explicit Library(bool copy) : m_folder(learnerDataFolder()), m_learner(m_folder, LearnerDb::OnDamage::Refuse)
    {
        checkWritable(m_folder);
        if (copy)
            checkWritable(audioFolder());
        const QFileInfo file(m_learner.path());
        if (file.exists() && !file.isWritable())
            throw CourseError(QStringLiteral("%1: the learner database cannot be written").arg(m_learner.path()));
    }

    // Opens the database, refuses a damaged, unopened or read-only one, and hands the course to
    // LibraryStore. Returns the new course's id, from which run prints its key. Any refusal throws
    // CourseError before anything is stored.
    std::int64_t add(const NewCourse &course)
    {
        // The program's own learner database, opened (and brought up to
        // date) exactly as the program opens it.
        const LearnerDbStatus status = m_learner.open();
        // A damaged one is left for the program to set aside, so that what
        // this command says ("nothing was changed") holds.
        if (status.state == LearnerDbStatus::State::Damaged)
            throw CourseError(QStringLiteral("%1: the file is damaged; the trainer sets it aside under a dated name "
                                             "and starts a new one when it next starts")
                                  .arg(m_learner.path()));
        // The message comes from status.message when SQLite reported no specific trouble;
        // otherwise the trouble code's English text is used.
        if (!m_learner.isOpen() || m_learner.isReadOnly())
            throw CourseError(QStringLiteral("%1: cannot be written: %2")
                                  .arg(m_learner.path(), status.trouble == SqliteTrouble::None
                                                             ? status.message
                                                             : sqliteTroubleEnglish(status.trouble)));
        // The same audioFolder() the constructor probed, so a copied recording lands in the folder
        // already known to be writable.
        LibraryStore store(m_learner.database(), audioFolder());
        const auto added = store.addCourse(course);
        if (!added)
            throw CourseError(store.error());
        return *added;
    }

private:
    QString audioFolder() const { return QDir(m_folder).filePath(QStringLiteral("imported")); }

    // mkpath also succeeds when the folder already exists. Opening a uniquely named temporary file
    // proves files can be created there, and QTemporaryFile removes the probe when it goes out of
    // scope.
    static void checkWritable(const QString &folder)
    {
        if (!QDir().mkpath(folder))
            throw CourseError(QStringLiteral("%1: cannot make the folder").arg(folder));
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".orvalen-probe-XXXXXX")));
        if (!probe.open())
            throw CourseError(QStringLiteral("%1: the folder cannot be written: %2").arg(folder, probe.errorString()));
    }

    // m_folder must stay declared before m_learner. Members are initialised in declaration order,
    // and m_learner's constructor is given m_folder.
    QString m_folder;
    LearnerDb m_learner;
};

// The steps run in order: argument checks, file checks, the library check (skipped on a dry run),
// the analysis, then either the table or the course is added. Each failure before the last step
// returns or throws, so nothing is stored.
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
    // An empty --text means no text was given, so the loop skips it. The sentences then come from
    // the pauses.
    const std::pair<QString, QString> files[] = {{QStringLiteral("--audio"), audio}, {QStringLiteral("--text"), text}};
    for (const auto &[option, file] : files) {
        const QFileInfo info(file);
        if (file.isEmpty() || info.isFile())
            continue;
        if (info.isDir())
            throw CourseError(QStringLiteral("%1: a folder, not a file (%2 takes one file)").arg(file, option));
        throw CourseError(QStringLiteral("%1: no such file").arg(file));
    }

    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    const bool copy = parser.isSet(QStringLiteral("copy"));
    // Built only when the course will be added, so a dry run never creates or probes the data
    // folder.
    std::optional<Library> library;
    if (!dryRun)
        library.emplace(copy);

    // Nothing sets this flag, so the import always runs to its end.
    const std::atomic<bool> cancel{false};
    const bool terminal = Console::stdoutIsTerminal();
    // The percentage is drawn only on a terminal, so output sent to a file or pipe carries no
    // counter lines.
    const ImportOutcome outcome = runImport({audio, text}, cancel, [&](int percent) {
        if (terminal)
            console.counter(QStringLiteral("%1 %").arg(percent));
    });
    console.endCounter();
    if (!outcome.ok())
        throw CourseError(outcome.error);
    // What there is imports; the learner hears why the rest is missing.
    if (outcome.cutOff)
        console.err(QStringLiteral("warning: %1; the sentences after that cannot be found.\n")
                        .arg(cutOffMessage(audio, outcome.cutOff)));
    // The detected encoding and text format go to standard error, which keeps standard output to
    // the table or the summary.
    if (!text.isEmpty())
        console.err(QStringLiteral("%1: %2, %3\n").arg(text, outcome.encoding, outcome.textFormat));
    // The dry-run table lists every item, leftover audio included, and returns before the library
    // is touched.
    if (dryRun) {
        console.out(tableOf(outcome.items));
        return kDone;
    }
    // Audio left over has no text to practise: told, not stored.
    const std::vector<LibrarySentence> sentences = keptSentences(librarySentencesOf(outcome.items));
    int flagged = 0;
    for (const LibrarySentence &s : sentences)
        flagged += s.flag.isEmpty() ? 0 : 1;
    // Items the kept sentences do not cover: 50 items of which 47 are kept gives 3 stretches left
    // out.
    const qsizetype leftOut = qsizetype(outcome.items.size() - sentences.size());
    // library was emplaced above, since only a dry run skips it and a dry run has already
    // returned.
    const std::int64_t id = library->add({name, audio, copy, sentences});
    console.out(QStringLiteral("Added \"%1\" (%2): %3 sentences, %4 flagged for a look in the boundary editor "
                               "(the practice window's 调整边界).\n")
                    .arg(name.trimmed(), LibraryStore::courseKey(id))
                    .arg(sentences.size())
                    .arg(flagged));
    if (leftOut > 0)
        console.out(QStringLiteral("%1 stretches of audio without text were left out.\n").arg(leftOut));
    return kDone;
}

} // namespace

Command importCommand()
{
    return {"import", "Add a recording and its text to the learner's library.", define, run};
}

} // namespace orvalen::course::cli
