// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "librarystore.h"

#include "app/privatefiles.h"

#include "importitem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QTemporaryFile>
#include <QVariant>

#include <algorithm>

namespace orvalen::import {

namespace {

// The largest end position validSentences accepts. It is checked before any row is written.
constexpr std::int64_t kMaxPosition = 999999;

// Rolls back unless committed, so every early return leaves nothing.
class Transaction {
public:
    // m_open records whether the transaction began, so a failed begin leaves nothing to roll back.
    explicit Transaction(QSqlDatabase &db) : m_db(db), m_open(db.transaction()) {}
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    bool isOpen() const { return m_open; }
    bool commit()
    {
        // A failed commit keeps m_open true, so the destructor still rolls back.
        m_open = !m_db.commit();
        return !m_open;
    }

private:
    QSqlDatabase &m_db;
    bool m_open;
};

// Returns an empty string when the list is valid. Rows must equal their index plus one, so {1, 2,
// 4} fails at the third. Positions need 0 <= start <= end <= kMaxPosition, and start equal to end
// is allowed.
QString validSentences(const std::vector<LibrarySentence> &sentences)
{
    for (size_t k = 0; k < sentences.size(); ++k) {
        const LibrarySentence &s = sentences[k];
        if (s.row != int(k) + 1)
            return QStringLiteral("sentence rows must run from 1 without gaps");
        if (s.start < 0 || s.end < s.start || s.end > kMaxPosition)
            return QStringLiteral("sentence %1 has positions out of range").arg(s.row);
    }
    return {};
}

// A copied file's extension comes from the learner's file name: only
// letters and digits are kept, so it can never make a path of its own.
QString safeSuffix(const QString &path)
{
    // suffix() looks only after the last dot. "talk.MP3" gives "mp3"; a name with no suffix, a
    // suffix over 8 characters, or any other character gives "audio".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    const QString suffix = QFileInfo(path).suffix();
    return plain.match(suffix).hasMatch() ? suffix.toLower() : QStringLiteral("audio");
}

// A null QString binds as NULL; the text columns hold '' instead.
QString text(const QString &value)
{
    // Binding NULL would break the NOT NULL text columns of the schema.
    return value.isNull() ? QStringLiteral("") : value;
}

// Copies `from` into the open file `out`; false with `error` set.
bool copyInto(const QString &from, QFile &out, const std::atomic<bool> *cancel, QString *error)
{
    const QString to = out.fileName();
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot read the audio: %2").arg(from, in.errorString());
        return false;
    }
    QByteArray block;
    // Reads in 1 MiB blocks. An empty read means either the end of the file or a read error, and
    // the two are told apart after the loop.
    while (!(block = in.read(1 << 20)).isEmpty()) {
        // cancel may be null; it is checked once per block, so it takes effect within one
        // megabyte.
        if (cancel && cancel->load()) {
            *error = QStringLiteral("cancelled");
            return false;
        }
        if (out.write(block) != block.size()) {
            *error = QStringLiteral("%1: cannot write the copy: %2").arg(to, out.errorString());
            return false;
        }
    }
    if (in.error() != QFile::NoError) {
        *error = QStringLiteral("%1: cannot read the audio: %2").arg(from, in.errorString());
        return false;
    }
    // Flushing brings a buffered write failure to light here, before success is reported. The file
    // stays open for the caller.
    if (!out.flush()) {
        *error = QStringLiteral("%1: cannot write the copy: %2").arg(to, out.errorString());
        return false;
    }
    return true;
}

// Whether `path` names a file right inside `folder`: a staged copy is
// renamed into the library, so it must be the library's own.
bool isFileIn(const QString &path, const QString &folder)
{
    const QFileInfo file(path);
    // Symlinks are refused, and both folders are compared by canonical path, so a path through
    // ".." or a linked folder compares by where it really leads.
    return file.isFile() && !file.isSymLink()
           && QDir(file.absolutePath()).canonicalPath() == QDir(folder).canonicalPath();
}

} // namespace

// error must be non-null. On failure it holds a message and the result is empty; on success the
// result is the finished copy's path, and the caller takes over that file.
QString stageAudioCopy(const QString &audioPath, const QString &audioFolder, const std::atomic<bool> *cancel,
                       QString *error)
{
    if (!makePrivateFolder(audioFolder)) {
        *error = QStringLiteral("%1: cannot make the folder for the audio").arg(audioFolder);
        return {};
    }
    // The learner's recordings are the learner's alone: a temporary file is
    // made for the owner only.
    QTemporaryFile out(QDir(audioFolder).filePath(QStringLiteral("import-XXXXXX.%1.part").arg(safeSuffix(audioPath))));
    // The temporary file is made in the audio folder itself, so addCourse can later rename it into
    // place within that folder. QTemporaryFile fills in the XXXXXX, and the name ends in .part.
    if (!out.open()) {
        *error = QStringLiteral("%1: cannot write the copy: %2").arg(audioFolder, out.errorString());
        return {};
    }
    // makePrivateFile sets no message, so a failure there gets a generic one, while copyInto fills
    // in error itself. Telling the two apart assumes error is empty on entry.
    if (!makePrivateFile(out.fileName()) || !copyInto(audioPath, out, cancel, error)) {
        if (error->isEmpty())
            *error = QStringLiteral("%1: cannot write the copy").arg(out.fileName());
        return {};
    }
    // Until this point any return lets QTemporaryFile delete the partial file; turning auto-remove
    // off hands the finished copy to the caller.
    out.setAutoRemove(false);
    return out.fileName();
}

const char *librarySchemaSql()
{
    // Statements are separated by ";\n" so that librarySchemaStatements can split them, and a new
    // statement must keep that separator. sentence_id, next_sentence_id and imported_speech are
    // added by createSchema, so old and new databases reach the same shape.
    return "CREATE TABLE IF NOT EXISTS imported_course (\n"
           "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
           "  name TEXT NOT NULL,\n"
           "  audio_path TEXT NOT NULL,\n"
           "  audio_copied INTEGER NOT NULL DEFAULT 0 CHECK (audio_copied IN (0, 1)),\n"
           "  created TEXT NOT NULL\n"
           ");\n"
           "CREATE TABLE IF NOT EXISTS imported_sentence (\n"
           "  course_id INTEGER NOT NULL REFERENCES imported_course(id) ON DELETE CASCADE,\n"
           "  row INTEGER NOT NULL,\n"
           "  start_pos INTEGER NOT NULL,\n"
           "  end_pos INTEGER NOT NULL,\n"
           "  english TEXT NOT NULL,\n"
           "  chinese TEXT NOT NULL DEFAULT '',\n"
           "  marked INTEGER NOT NULL DEFAULT 0 CHECK (marked IN (0, 1)),\n"
           "  flag TEXT NOT NULL DEFAULT '',\n"
           "  PRIMARY KEY (course_id, row)\n"
           ")";
}

std::vector<LibrarySentence> librarySentencesOf(const ImportItems &items)
{
    std::vector<LibrarySentence> sentences;
    // Rows run 1, 2, 3 in item order, marked is false, and the flag text is kept only for flagged
    // items. Id 0 lets insertSentences hand out fresh ids. The fields are in the same order that
    // sentences() fills.
    for (const ImportItem &item : items)
        sentences.push_back({int(sentences.size()) + 1, item.start, item.end, item.english, item.chinese, false,
                             item.flagged() ? flagReason(item.flag) : QString(), 0, item.speechStart, item.speechEnd});
    return sentences;
}

bool createImportedSpeechTable(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS imported_speech (\n"
                                  "  course_id INTEGER NOT NULL REFERENCES imported_course(id) ON DELETE CASCADE,\n"
                                  "  sentence_id INTEGER NOT NULL,\n"
                                  "  speech_start INTEGER NOT NULL,\n"
                                  "  speech_end INTEGER NOT NULL,\n"
                                  "  PRIMARY KEY (course_id, sentence_id)\n"
                                  ")")))
        return true;
    // error may be null here, unlike in addLibrarySentenceIds.
    if (error)
        *error = query.lastError().text();
    return false;
}

std::vector<LibrarySentence> keptSentences(std::vector<LibrarySentence> sentences)
{
    const QString leftOver = flagReason(ItemFlag::AudioLeftOver);
    // Drops the sentences that are left-over audio with no English, then renumbers the rest: rows
    // 1, 2, 3 with 2 dropped become 1, 2, as validSentences requires.
    std::erase_if(sentences, [&](const LibrarySentence &s) { return s.flag == leftOver && s.english.isEmpty(); });
    for (size_t i = 0; i < sentences.size(); ++i)
        sentences[i].row = int(i) + 1;
    return sentences;
}

QStringList librarySchemaStatements()
{
    // SkipEmptyParts drops an empty piece that a trailing separator would leave.
    return QString::fromLatin1(librarySchemaSql()).split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
}

LibraryStore::LibraryStore(QSqlDatabase database, QString audioFolder)
    : m_db(std::move(database)), m_audioFolder(std::move(audioFolder))
{}

// Always returns false, so both "return fail(…)" and "ok || fail(…)" give a failing result with
// m_error set.
bool LibraryStore::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool addLibrarySentenceIds(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    bool present = false;
    if (!query.exec(QStringLiteral("PRAGMA table_info(imported_sentence)"))) {
        *error = query.lastError().text();
        return false;
    }
    while (query.next())
        present = present || query.value(1).toString() == QLatin1String("sentence_id");
    if (present)
        return true;
    // Migrates an older database. Existing sentences take their row as id, and each course's next
    // id is one past its largest, or 1 when it has none: a course with rows 1 to 5 gets ids 1 to 5
    // and next id 6.
    for (const char *sql : {
             "ALTER TABLE imported_sentence ADD COLUMN sentence_id INTEGER NOT NULL DEFAULT 0",
             "UPDATE imported_sentence SET sentence_id = row",
             "ALTER TABLE imported_course ADD COLUMN next_sentence_id INTEGER NOT NULL DEFAULT 1",
             "UPDATE imported_course SET next_sentence_id = 1 + coalesce("
             "(SELECT max(sentence_id) FROM imported_sentence s WHERE s.course_id = imported_course.id), 0)",
         }) {
        if (!query.exec(QString::fromLatin1(sql))) {
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

bool LibraryStore::createSchema()
{
    // Runs on every open, and each step can be repeated (IF NOT EXISTS, or the presence check).
    // The order matters: the migration alters tables the statements here must already have made.
    for (const QString &statement : librarySchemaStatements()) {
        QSqlQuery query(m_db);
        if (!query.exec(statement))
            return fail(QStringLiteral("cannot create the library's tables: %1").arg(query.lastError().text()));
    }
    QString why;
    // createImportedSpeechTable runs only if the migration succeeded.
    return (addLibrarySentenceIds(m_db, &why) && createImportedSpeechTable(m_db, &why))
           || fail(QStringLiteral("cannot create the library's tables: %1").arg(why));
}

QString LibraryStore::courseKey(std::int64_t id)
{
    // courseKey(42) is "import:42"; courseIdOfKey reverses it.
    return QStringLiteral("import:%1").arg(id);
}

std::optional<std::int64_t> LibraryStore::courseIdOfKey(const QString &key)
{
    if (!key.startsWith(QLatin1String("import:")))
        return std::nullopt;
    bool ok = false;
    // mid(7) skips the seven characters of "import:". "import:", "import:abc" and "import:0" all
    // give nullopt.
    const qint64 id = key.mid(7).toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

// Expects to run inside the caller's transaction: it stops at the first failing statement and
// leaves the rows written before it to be rolled back.
bool LibraryStore::insertSentences(std::int64_t courseId, const std::vector<LibrarySentence> &sentences)
{
    // A sentence keeps its id; a new one (or a second of one id, as a split
    // may leave) takes the course's next, and the next moves past every id
    // given, so one deleted is never handed out again.
    QSqlQuery counter(m_db);
    counter.prepare(QStringLiteral("SELECT next_sentence_id FROM imported_course WHERE id = ?"));
    counter.addBindValue(qint64(courseId));
    if (!counter.exec() || !counter.next())
        return fail(QStringLiteral("cannot number the sentences: %1").arg(counter.lastError().text()));
    qint64 next = counter.value(0).toLongLong();
    // finish() releases the SELECT before the inserts run on the same connection.
    counter.finish();
    // Example: a stored next of 10 and ids {3, 3, 0, 12} give next 13 here. The loop below stores
    // 3, then 13 for the repeated 3, 14 for the new sentence and 12, and saves next as 15.
    for (const LibrarySentence &s : sentences)
        next = std::max(next, s.id + 1);
    QSet<qint64> given;

    QSqlQuery insert(m_db);
    insert.prepare(QStringLiteral("INSERT INTO imported_sentence (course_id, row, start_pos, end_pos, english, "
                                  "chinese, marked, flag, sentence_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const LibrarySentence &s : sentences) {
        const qint64 id = s.id > 0 && !given.contains(s.id) ? s.id : next++;
        given.insert(id);
        insert.addBindValue(qint64(courseId));
        insert.addBindValue(s.row);
        insert.addBindValue(qint64(s.start));
        insert.addBindValue(qint64(s.end));
        insert.addBindValue(text(s.english));
        insert.addBindValue(text(s.chinese));
        insert.addBindValue(s.marked ? 1 : 0);
        insert.addBindValue(text(s.flag));
        insert.addBindValue(id);
        if (!insert.exec())
            return fail(QStringLiteral("cannot store sentence %1: %2").arg(s.row).arg(insert.lastError().text()));
        // A speech span is stored only when non-empty. sentences() reads a missing span as 0 and
        // 0, which stays missing when the list is saved again.
        if (s.speechEnd > s.speechStart) {
            QSqlQuery speech(m_db);
            speech.prepare(QStringLiteral("INSERT OR REPLACE INTO imported_speech (course_id, sentence_id, "
                                          "speech_start, speech_end) VALUES (?, ?, ?, ?)"));
            speech.addBindValue(qint64(courseId));
            speech.addBindValue(id);
            speech.addBindValue(qint64(s.speechStart));
            speech.addBindValue(qint64(s.speechEnd));
            if (!speech.exec())
                return fail(QStringLiteral("cannot store sentence %1: %2").arg(s.row).arg(speech.lastError().text()));
        }
    }
    QSqlQuery update(m_db);
    update.prepare(QStringLiteral("UPDATE imported_course SET next_sentence_id = ? WHERE id = ?"));
    update.addBindValue(next);
    update.addBindValue(qint64(courseId));
    if (!update.exec())
        return fail(QStringLiteral("cannot number the sentences: %1").arg(update.lastError().text()));
    return true;
}

std::optional<std::int64_t> LibraryStore::addCourse(const NewCourse &course, const std::atomic<bool> *cancel)
{
    m_error.clear();
    // A stagedCopy sent with copyAudio off is neither used nor removed.
    QString staged = course.copyAudio ? course.stagedCopy : QString();
    // Whatever happens, a staged copy does not outlive a course not added.
    auto dropStaged = qScopeGuard([&] {
        if (!staged.isEmpty())
            QFile::remove(staged);
    });
    if (course.name.trimmed().isEmpty()) {
        fail(QStringLiteral("the course needs a name"));
        return std::nullopt;
    }
    if (const QString problem = validSentences(course.sentences); !problem.isEmpty()) {
        fail(problem);
        return std::nullopt;
    }
    if (!staged.isEmpty() && !isFileIn(staged, m_audioFolder)) {
        staged.clear(); // not the library's to remove
        fail(QStringLiteral("%1: the copy of the audio is not in %2").arg(course.stagedCopy, m_audioFolder));
        return std::nullopt;
    }
    // Without a copy to use, the learner's own file must exist, because the course will point at
    // it.
    if (staged.isEmpty() && !QFileInfo(course.audioPath).isFile()) {
        fail(QStringLiteral("%1: the audio file is not there").arg(course.audioPath));
        return std::nullopt;
    }
    // The copy is made before the transaction, which stays short.
    if (course.copyAudio && staged.isEmpty()) {
        // Staging can take long on a large file and honours cancel. On failure m_error already
        // holds the message, and the guard has nothing to remove.
        staged = stageAudioCopy(course.audioPath, m_audioFolder, cancel, &m_error);
        if (staged.isEmpty())
            return std::nullopt;
    }
    // From here on, an early return rolls back the course row and its sentences.
    Transaction transaction(m_db);
    if (!transaction.isOpen()) {
        fail(QStringLiteral("cannot write the library: %1").arg(m_db.lastError().text()));
        return std::nullopt;
    }
    QSqlQuery insert(m_db);
    insert.prepare(
        QStringLiteral("INSERT INTO imported_course (name, audio_path, audio_copied, created) VALUES (?, ?, ?, ?)"));
    insert.addBindValue(course.name.trimmed());
    // The course first records the learner's file; the path changes to the copy only after the
    // rename succeeds.
    insert.addBindValue(QFileInfo(course.audioPath).absoluteFilePath());
    insert.addBindValue(course.copyAudio ? 1 : 0);
    // created is stored as UTC in ISO form, which courses() parses back.
    insert.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (!insert.exec()) {
        fail(QStringLiteral("cannot store the course: %1").arg(insert.lastError().text()));
        return std::nullopt;
    }
    const std::int64_t id = insert.lastInsertId().toLongLong();
    if (!insertSentences(id, course.sentences))
        return std::nullopt;

    QString copied;
    if (course.copyAudio) {
        const QDir folder(m_audioFolder);
        const QString suffix = safeSuffix(course.audioPath);
        // Course 42 with "talk.MP3" is copied to "import-42.mp3", or to "import-42-2.mp3" and so
        // on when that name is taken. If every name up to n = 999 is taken, the rename fails and
        // the course is not added.
        copied = folder.filePath(QStringLiteral("import-%1.%2").arg(id).arg(suffix));
        // A course's id can come again (a new learner database beside the
        // old copies): a file already there keeps its name, the new copy
        // takes the next free one. Renaming never replaces a file.
        for (int n = 2; QFile::exists(copied) && n < 1000; ++n)
            copied = folder.filePath(QStringLiteral("import-%1-%2.%3").arg(id).arg(n).arg(suffix));
        if (!QFile::rename(staged, copied)) {
            fail(QStringLiteral("%1: cannot put the copy in place").arg(copied));
            return std::nullopt;
        }
        // The file now lives under copied and is removed by hand on a later failure, so the guard
        // must no longer touch it.
        staged.clear();
        QSqlQuery update(m_db);
        update.prepare(QStringLiteral("UPDATE imported_course SET audio_path = ? WHERE id = ?"));
        update.addBindValue(copied);
        update.addBindValue(qint64(id));
        if (!update.exec()) {
            QFile::remove(copied);
            fail(QStringLiteral("cannot store the course: %1").arg(update.lastError().text()));
            return std::nullopt;
        }
    }
    // Cancel is honoured up to the last moment. On a failed commit the Transaction's destructor
    // rolls back, and the placed copy is removed so that no file is left without a course.
    if ((cancel && cancel->load()) || !transaction.commit()) {
        if (!copied.isEmpty())
            QFile::remove(copied);
        fail(cancel && cancel->load() ? QStringLiteral("cancelled")
                                      : QStringLiteral("cannot store the course: %1").arg(m_db.lastError().text()));
        return std::nullopt;
    }
    return id;
}

std::vector<LibraryCourse> LibraryStore::courses()
{
    std::vector<LibraryCourse> list;
    QSqlQuery query(m_db);
    // A failed query gives an empty list with m_error set; an empty library also gives an empty
    // list.
    if (!query.exec(
            QStringLiteral("SELECT id, name, audio_path, audio_copied, created FROM imported_course ORDER BY id"))) {
        fail(query.lastError().text());
        return list;
    }
    while (query.next())
        list.push_back({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toInt() != 0, QDateTime::fromString(query.value(4).toString(), Qt::ISODate)});
    return list;
}

std::vector<LibrarySentence> LibraryStore::sentences(std::int64_t courseId)
{
    std::vector<LibrarySentence> list;
    QSqlQuery query(m_db);
    query.prepare(
        QStringLiteral("SELECT s.row, s.start_pos, s.end_pos, s.english, s.chinese, s.marked, s.flag, "
                       "s.sentence_id, p.speech_start, p.speech_end FROM imported_sentence s "
                       "LEFT JOIN imported_speech p ON p.course_id = s.course_id AND p.sentence_id = s.sentence_id "
                       "WHERE s.course_id = ? ORDER BY s.row"));
    query.addBindValue(qint64(courseId));
    if (!query.exec()) {
        fail(query.lastError().text());
        return list;
    }
    // The LEFT JOIN gives NULL speech columns for sentences without a span, and toLongLong turns
    // them into 0.
    while (query.next())
        list.push_back({query.value(0).toInt(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                        query.value(3).toString(), query.value(4).toString(), query.value(5).toInt() != 0,
                        query.value(6).toString(), query.value(7).toLongLong(), query.value(8).toLongLong(),
                        query.value(9).toLongLong()});
    return list;
}

bool LibraryStore::replaceSentences(std::int64_t courseId, const std::vector<LibrarySentence> &sentences)
{
    // Validation runs before the transaction, so a bad list changes nothing.
    if (const QString problem = validSentences(sentences); !problem.isEmpty())
        return fail(problem);
    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return fail(m_db.lastError().text());
    // All of the course's sentences and spans are deleted, then the list is written again. Ids the
    // caller kept survive, and next_sentence_id never goes down, so a deleted sentence's id is not
    // handed out again.
    for (const char *sql :
         {"DELETE FROM imported_sentence WHERE course_id = ?", "DELETE FROM imported_speech WHERE course_id = ?"}) {
        QSqlQuery remove(m_db);
        remove.prepare(QString::fromLatin1(sql));
        remove.addBindValue(qint64(courseId));
        if (!remove.exec())
            return fail(remove.lastError().text());
    }
    if (!insertSentences(courseId, sentences))
        return false;
    // A failed commit is rolled back by the Transaction's destructor.
    return transaction.commit() || fail(m_db.lastError().text());
}

bool LibraryStore::setMarked(std::int64_t courseId, int row, bool marked)
{
    QSqlQuery update(m_db);
    update.prepare(QStringLiteral("UPDATE imported_sentence SET marked = ? WHERE course_id = ? AND row = ?"));
    update.addBindValue(marked ? 1 : 0);
    update.addBindValue(qint64(courseId));
    update.addBindValue(row);
    if (!update.exec())
        return fail(update.lastError().text());
    // A row or course that does not exist changes no row, and this is reported as an error rather
    // than passing silently.
    return update.numRowsAffected() == 1 || fail(QStringLiteral("no sentence %1 in course %2").arg(row).arg(courseId));
}

bool LibraryStore::removeCourse(std::int64_t courseId)
{
    QString copiedAudio;
    // The copied path is read before the rows go, because nothing records it after the delete.
    for (const LibraryCourse &c : courses())
        if (c.id == courseId && c.audioCopied)
            copiedAudio = c.audioPath;
    Transaction transaction(m_db);
    if (!transaction.isOpen())
        return fail(m_db.lastError().text());
    // Each table is cleared by its own statement, so nothing depends on the ON DELETE CASCADE
    // clauses, which SQLite applies only with foreign-key enforcement turned on.
    for (const char *sql :
         {"DELETE FROM imported_speech WHERE course_id = ?", "DELETE FROM imported_sentence WHERE course_id = ?",
          "DELETE FROM imported_course WHERE id = ?"}) {
        QSqlQuery query(m_db);
        query.prepare(QString::fromLatin1(sql));
        query.addBindValue(qint64(courseId));
        if (!query.exec())
            return fail(query.lastError().text());
    }
    // The file is removed only after the commit, so a failed delete keeps both the rows and their
    // audio.
    if (!transaction.commit())
        return fail(m_db.lastError().text());
    // The copy belongs to the library; the learner's own file is never touched.
    if (!copiedAudio.isEmpty())
        QFile::remove(copiedAudio);
    return true;
}

} // namespace orvalen::import
