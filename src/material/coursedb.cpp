// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "material/coursedb.h"

#include "app/sqlitetrouble.h"
#include "material/materialschema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace orvalen {

namespace {

// A named connection that is removed once its last handle is gone.
class Connection {
public:
    // Each connection gets a name of its own from a shared counter, such as
    // "orvalen-course-source-1", so several can be open at once without QSqlDatabase replacing one
    // by another.
    Connection(const QString &purpose, const QString &file, const QString &options)
        : m_name(QStringLiteral("%1-%2").arg(purpose).arg(++serial))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(options);
        // The result of open() is not checked here; each caller asks db().isOpen() and reports
        // lastError() itself.
        db.open();
    }
    // Runs when the Connection goes out of scope, so any QSqlDatabase or QSqlQuery taken from db()
    // has to be destroyed before it.
    ~Connection() { QSqlDatabase::removeDatabase(m_name); }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    // Atomic and static, so names stay distinct across every Connection in the process, on any
    // thread.
    static inline std::atomic<quint64> serial{0};
    QString m_name;
};

bool copyExisting(const QString &existing, const QString &target, QString *error)
{
    Connection source(QStringLiteral("orvalen-course-source"), existing,
                      QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    {
        // The inner block ends the handle and the query before `source` is destroyed and removes
        // the connection.
        QSqlDatabase db = source.db();
        if (!db.isOpen()) {
            *error = QStringLiteral("%1: cannot open: %2").arg(existing, db.lastError().text());
            return false;
        }
        // VACUUM INTO copies a consistent snapshot, including what another
        // connection still holds in a write-ahead log.
        // Only a file SQLite finds damaged is worth moving away: a full disk
        // or a locked file is told as what it is.
        QSqlQuery q(db);
        // Decides from the SQLite trouble which file the message blames: a damaged or unreadable
        // source names `existing`, and anything else is taken as a failure to write `target`.
        const auto failed = [&] {
            const SqliteTrouble trouble = sqliteTroubleOf(db, q.lastError());
            if (trouble == SqliteTrouble::Damaged)
                *error = QStringLiteral("%1: not an SQLite database (%2); move it away to build a new one")
                             .arg(existing, q.lastError().text());
            else if (trouble == SqliteTrouble::Locked || trouble == SqliteTrouble::Unreadable)
                *error = QStringLiteral("%1: cannot read it: %2 (%3)")
                             .arg(existing, sqliteTroubleEnglish(trouble), q.lastError().text());
            else
                *error = QStringLiteral("%1: cannot write it: %2 (%3)")
                             .arg(target, sqliteTroubleEnglish(trouble), q.lastError().text());
            return false;
        };
        // The target path is bound as a parameter, so no quoting of the file name is needed.
        if (!q.prepare(QStringLiteral("VACUUM INTO ?")))
            return failed();
        q.addBindValue(target);
        if (!q.exec())
            return failed();
    }
    return true;
}

// Replaces the speech spans of the course `code` by those of `records`.
bool writeSpeechSpans(QSqlDatabase &db, const QString &code, const std::vector<CourseRecord> &records, QString *error)
{
    // The table is made first, so the DELETE below also works in a database that never had spans.
    if (!createSpeechSpanTable(db, error))
        return false;
    QSqlQuery q(db);
    // Every span of this course is removed before any is written, so a record that left the course
    // leaves no span behind.
    q.prepare(QStringLiteral("DELETE FROM speech_span WHERE course = ?"));
    q.addBindValue(code);
    if (!q.exec()
        || !q.prepare(QStringLiteral("INSERT OR REPLACE INTO speech_span (course, sndbegin, speech_start, "
                                     "speech_end, problem) VALUES (?, ?, ?, ?, ?)"))) {
        *error = q.lastError().text();
        return false;
    }
    // A null QVariant typed LongLong binds SQL NULL to an integer column.
    const QVariant none{QMetaType(QMetaType::LongLong)};
    for (const CourseRecord &r : records) {
        // A record that was never examined gets no row, and readSpeechSpans leaves its fields at
        // their defaults.
        if (!r.speechLookedFor())
            continue;
        q.bindValue(0, code);
        q.bindValue(1, qint64(r.sndbegin));
        q.bindValue(2, r.speechFound() ? QVariant(qint64(r.speechStart)) : none);
        q.bindValue(3, r.speechFound() ? QVariant(qint64(r.speechEnd)) : none);
        // The problem column is NULL when speech was found and holds the reason otherwise; the
        // start and end columns are NULL in that case.
        q.bindValue(4, r.speechFound() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.speechProblem));
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// Replaces the date rules with those of the sentence-a-day course's records.
bool writeCalendarRules(QSqlDatabase &db, const std::vector<CourseRecord> &records, QString *error)
{
    QSqlQuery q(db);
    const QString table = kCalendarTable.toString();
    // Only the sentence-a-day course has rules, so the whole table is emptied and written again
    // from these records.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (sentence_id INTEGER PRIMARY KEY, rule TEXT NOT NULL)")
                    .arg(table))
        || !q.exec(QStringLiteral("DELETE FROM %1").arg(table))
        || !q.prepare(QStringLiteral("INSERT INTO %1 (sentence_id, rule) VALUES (?, ?)").arg(table))) {
        *error = q.lastError().text();
        return false;
    }
    for (const CourseRecord &r : records) {
        // Rules are keyed by sentence id, so a record without an id or without a rule cannot be
        // stored.
        if (r.calendarRule.isEmpty() || r.id <= 0)
            continue;
        q.bindValue(0, r.id);
        q.bindValue(1, r.calendarRule);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// The speech spans of `code`'s records from `db`, where it has them.
void readSpeechSpans(QSqlDatabase &db, const QString &code, std::vector<CourseRecord> &records)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT sndbegin, speech_start, speech_end, problem FROM speech_span WHERE course = ?"));
    q.addBindValue(code);
    if (!q.exec())
        return; // a database from before the spans
    // Spans are matched to records by sndbegin. When two records share a mark, the later one
    // replaces the earlier in the hash and only it receives the span.
    QHash<qint64, CourseRecord *> byMark;
    for (CourseRecord &r : records)
        byMark.insert(r.sndbegin, &r);
    while (q.next()) {
        CourseRecord *r = byMark.value(q.value(0).toLongLong());
        if (!r)
            continue;
        // A row gives a span only when both ends are present and the end lies past the start, for
        // example 1200 to 1800. A row such as 0 to 0, or one with NULLs, gives the problem text
        // instead.
        if (!q.value(1).isNull() && !q.value(2).isNull() && q.value(2).toLongLong() > q.value(1).toLongLong()) {
            r->speechStart = q.value(1).toLongLong();
            r->speechEnd = q.value(2).toLongLong();
        } else {
            r->speechProblem = q.value(3).toString();
        }
    }
}

} // namespace

int matchingRecord(const std::vector<CourseRecord> &records, const MarkedSentence &sentence)
{
    // Checked over the whole course: when even one record has an id and the sentence has one too,
    // the id alone decides and text is never compared.
    const bool recordsHaveIds =
        std::any_of(records.begin(), records.end(), [](const CourseRecord &r) { return r.id > 0; });
    if (sentence.id > 0 && recordsHaveIds) {
        // Both editions name their sentences: the id decides, so a mended
        // line keeps what the learner made of it and a deleted one takes
        // nothing to a stranger with the same words.
        for (std::size_t k = 0; k < records.size(); ++k)
            if (records[k].id == sentence.id)
                return int(k);
        return -1;
    }
    // Text rule: the first record with equal Chinese and English wins at once; otherwise it is the
    // first with equal Chinese, and -1 when the Chinese text matches nothing.
    int first = -1;
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (records[k].chinese != sentence.chinese)
            continue;
        if (records[k].english == sentence.english)
            return int(k);
        if (first < 0)
            first = int(k);
    }
    return first;
}

std::vector<bool> carryMarks(const std::vector<MarkedSentence> &marks, const std::vector<CourseRecord> &records)
{
    std::vector<bool> marked(records.size(), false);
    // Records by Chinese text, so a course of thousands is not walked once per mark.
    QHash<QString, std::vector<CourseRecord>> byText;
    // `indexes` runs parallel to `byText`: the k-th record in a Chinese group sits at position
    // indexes[chinese][k] in `records`.
    QHash<QString, std::vector<int>> indexes;
    QHash<qint64, int> byId;
    for (std::size_t k = 0; k < records.size(); ++k) {
        byText[records[k].chinese].push_back(records[k]);
        indexes[records[k].chinese].push_back(int(k));
        if (records[k].id > 0)
            byId.insert(records[k].id, int(k));
    }
    for (const MarkedSentence &m : marks) {
        // An id mark is placed by id only while some record has an id; a mark with an id against a
        // course without ids falls through to the text rule.
        if (m.id > 0 && !byId.isEmpty()) {
            if (const auto it = byId.constFind(m.id); it != byId.constEnd())
                marked[std::size_t(*it)] = true;
            continue;
        }
        const auto it = byText.constFind(m.chinese);
        if (it == byText.constEnd())
            continue;
        // The id is passed as 0 so matchingRecord uses the text rule within the group. Example:
        // records 0 ("A","x") and 3 ("A","y") form group A; a mark ("A","y") matches group
        // position 1, which indexes maps back to record 3.
        const int k = matchingRecord(*it, {m.chinese, m.english, 0});
        if (k >= 0)
            marked[std::size_t(indexes.value(m.chinese)[std::size_t(k)])] = true;
    }
    return marked;
}

bool writeCourseDatabase(const QString &existing, const QString &target, const Courses &courses, QString *error)
{
    // When `existing` is missing, `target` is opened as it is and the course tables are built from
    // nothing.
    if (QFileInfo::exists(existing) && !copyExisting(existing, target, error))
        return false;

    Connection out(QStringLiteral("orvalen-course-target"), target, QString());
    // Declared after `out`, so this handle is destroyed before the Connection removes its name.
    QSqlDatabase db = out.db();
    // Disk-full, file-size and read-only trouble is reported as a failure to write `target`; any
    // other failure is reported with its own text. The rollback drops whatever the transaction had
    // written so far.
    const auto fail = [&](const QString &what, const QSqlError &cause = {}) {
        const SqliteTrouble trouble = sqliteTroubleOf(db, cause);
        *error = trouble == SqliteTrouble::DiskFull || trouble == SqliteTrouble::FileSizeLimit
                         || trouble == SqliteTrouble::ReadOnly
                     ? QStringLiteral("%1: cannot write it: %2 (%3)").arg(target, sqliteTroubleEnglish(trouble), what)
                     : QStringLiteral("%1: %2").arg(target, what);
        db.rollback();
        return false;
    };
    if (!db.isOpen())
        return fail(db.lastError().text());
    // All courses are written in one transaction, so a failure in any course leaves none of them
    // changed.
    if (!db.transaction())
        return fail(db.lastError().text());
    for (const auto &[code, records] : courses) {
        const std::optional<QString> table = materialTableName(code);
        if (!table)
            return fail(QStringLiteral("unknown material code \"%1\"").arg(code));
        // A first build has no table to read, and no marks; an earlier
        // edition's table has no ids.
        std::vector<MarkedSentence> marks;
        {
            QSqlQuery old(db);
            // Only marked rows are read. If the statement fails, for example because a first build
            // has no table yet, `marks` stays empty and every record comes in unmarked.
            if (old.exec(QStringLiteral("SELECT * FROM %1 WHERE isreaded <> 0 ORDER BY rowid").arg(*table))) {
                const QSqlRecord fields = old.record();
                const int chinese = fields.indexOf(QStringLiteral("chinese"));
                const int english = fields.indexOf(QStringLiteral("english"));
                const int id = fields.indexOf(QStringLiteral("sentence_id"));
                // Without a chinese column no mark can be matched, so none is read.
                while (chinese >= 0 && old.next())
                    marks.push_back({old.value(chinese).toString(),
                                     english < 0 ? QString() : old.value(english).toString(),
                                     id < 0 ? 0 : old.value(id).toLongLong()});
            }
        }
        const std::vector<bool> marked = carryMarks(marks, records);
        QString why;
        if (!dropMaterialTable(db, code, &why) || !createMaterialTable(db, code, &why))
            return fail(why);

        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO %1 (chinese, english, sndbegin, isreaded, note, sentence_id) "
                                           "VALUES (?, ?, ?, ?, ?, ?)")
                                .arg(*table)))
            return fail(insert.lastError().text());
        for (std::size_t k = 0; k < records.size(); ++k) {
            const CourseRecord &r = records[k];
            insert.bindValue(0, r.chinese);
            insert.bindValue(1, r.english);
            insert.bindValue(2, qint64(r.sndbegin));
            insert.bindValue(3, marked[k] ? 1 : 0);
            insert.bindValue(4, r.note.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.note));
            // A record without an id is stored with a NULL sentence_id, just as an empty note is
            // stored as NULL.
            insert.bindValue(5, r.id > 0 ? QVariant(r.id) : QVariant(QMetaType(QMetaType::LongLong)));
            if (!insert.exec())
                return fail(insert.lastError().text(), insert.lastError());
        }
        if (!writeSpeechSpans(db, code, records, &why))
            return fail(why);
        // Date rules belong only to the course coded "365"; other courses leave the calendar table
        // alone.
        if (code == u"365" && !writeCalendarRules(db, records, &why))
            return fail(why);
    }
    if (!db.commit())
        return fail(db.lastError().text(), db.lastError());
    return true;
}

bool writeCourseDatabase(const QString &existing, const QString &target, QStringView code,
                         const std::vector<CourseRecord> &records, QString *error)
{
    // The record list is wrapped in a one-course map and sent through the general writer.
    return writeCourseDatabase(existing, target, Courses{{code.toString(), records}}, error);
}

std::optional<Courses> readCourses(const QString &file, QString *error)
{
    Connection in(QStringLiteral("orvalen-course-read"), file,
                  QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    QSqlDatabase db = in.db();
    QSqlQuery q(db);
    // Opened read-only with a busy timeout of 10000 ms, so a file held by another connection is
    // waited for rather than failing at once.
    if (!db.isOpen() || !q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        *error = QStringLiteral("%1: not a database that can be read: %2")
                     .arg(file, db.isOpen() ? q.lastError().text() : db.lastError().text());
        return std::nullopt;
    }
    QSet<QString> tables;
    while (q.next())
        tables.insert(q.value(0).toString());
    // The statement is released before `q` is used for the next table.
    q.finish();

    Courses courses;
    for (const QString &code : {QStringLiteral("365"), QStringLiteral("900")}) {
        const QString table = *materialTableName(code);
        // A course whose table is missing gets no entry at all in `courses`, rather than an empty
        // one.
        if (!tables.contains(table))
            continue;
        // A database of an earlier edition has no note column.
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table))) {
            *error = QStringLiteral("%1: %2: %3").arg(file, table, q.lastError().text());
            return std::nullopt;
        }
        const QSqlRecord fields = q.record();
        const int chinese = fields.indexOf(QStringLiteral("chinese"));
        const int english = fields.indexOf(QStringLiteral("english"));
        const int sndbegin = fields.indexOf(QStringLiteral("sndbegin"));
        const int note = fields.indexOf(QStringLiteral("note"));
        const int id = fields.indexOf(QStringLiteral("sentence_id"));
        const int isreaded = fields.indexOf(QStringLiteral("isreaded"));
        // Only these three columns are required; a missing note, sentence_id or isreaded column
        // reads as an empty note, id 0 and unmarked.
        if (chinese < 0 || english < 0 || sndbegin < 0) {
            *error = QStringLiteral("%1: %2 lacks the sentence fields").arg(file, table);
            return std::nullopt;
        }
        std::vector<CourseRecord> &records = courses[code];
        while (q.next())
            records.push_back({q.value(chinese).toString(), q.value(english).toString(), q.value(sndbegin).toLongLong(),
                               note < 0 ? QString() : q.value(note).toString(), id < 0 ? 0 : q.value(id).toLongLong(),
                               isreaded >= 0 && q.value(isreaded).toInt() != 0});
        q.finish();
        // Spans are read only when their table exists, so a database without it reads with no
        // spans.
        if (tables.contains(kSpeechSpanTable.toString()))
            readSpeechSpans(db, code, records);
    }
    // The date rules travel with the sentence-a-day course they belong to.
    if (const auto day = courses.find(QStringLiteral("365"));
        day != courses.end() && tables.contains(kCalendarTable.toString())) {
        QHash<qint64, QString> rules;
        if (!q.exec(QStringLiteral("SELECT sentence_id, rule FROM %1").arg(kCalendarTable))) {
            *error = QStringLiteral("%1: %2: %3").arg(file, kCalendarTable, q.lastError().text());
            return std::nullopt;
        }
        while (q.next())
            rules.insert(q.value(0).toLongLong(), q.value(1).toString());
        q.finish();
        for (CourseRecord &r : day->second)
            r.calendarRule = rules.value(r.id);
    }
    return courses;
}

QString editionBeforeIdsPath(const QString &database)
{
    // Example: "courses.db" is kept as "courses.db.before-ids".
    return database + QStringLiteral(".before-ids");
}

bool keepEditionBeforeIds(const QString &database, QString *error)
{
    const QString kept = editionBeforeIdsPath(database);
    // A copy is made only once: a copy that is already kept is never replaced, and a missing
    // database needs none.
    if (!QFileInfo::exists(database) || QFileInfo::exists(kept))
        return true;
    bool withoutIds = false;
    {
        Connection in(QStringLiteral("orvalen-course-ids"), database,
                      QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        QSqlDatabase db = in.db();
        // Not a database: nothing of it to keep, and the caller says why.
        if (!db.isOpen())
            return true;
        for (const QString &code : {QStringLiteral("365"), QStringLiteral("900")}) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(*materialTableName(code))))
                return true;
            bool hasTable = false;
            bool hasIds = false;
            while (q.next()) {
                hasTable = true;
                // Column 1 of table_info is the column name.
                hasIds = hasIds || q.value(1).toString() == QLatin1String("sentence_id");
            }
            // One course table without ids is enough to keep the whole file.
            withoutIds = withoutIds || (hasTable && !hasIds);
        }
    }
    if (!withoutIds)
        return true;
    // Made under another name and renamed, so a kept edition is always whole.
    const QString part = kept + QStringLiteral(".part");
    // Clears a .part left by an attempt that did not finish, so copyExisting writes into a fresh
    // file.
    QFile::remove(part);
    if (!copyExisting(database, part, error)) {
        QFile::remove(part);
        return false;
    }
    if (!QFile::rename(part, kept)) {
        *error = QStringLiteral("%1: cannot keep the earlier edition").arg(kept);
        QFile::remove(part);
        return false;
    }
    return true;
}

} // namespace orvalen
