#include "material/coursedb.h"

#include "app/sqlitetrouble.h"
#include "material/materialschema.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <atomic>

namespace orvalen {

namespace {

// A named connection that is removed once its last handle is gone.
class Connection {
public:
    Connection(const QString &purpose, const QString &file, const QString &options)
        : m_name(QStringLiteral("%1-%2").arg(purpose).arg(++serial))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(options);
        db.open();
    }
    ~Connection() { QSqlDatabase::removeDatabase(m_name); }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    static inline std::atomic<quint64> serial{0};
    QString m_name;
};

bool copyExisting(const QString &existing, const QString &target, QString *error)
{
    Connection source(QStringLiteral("orvalen-course-source"), existing,
                      QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    {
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
        if (!q.prepare(QStringLiteral("VACUUM INTO ?")))
            return failed();
        q.addBindValue(target);
        if (!q.exec())
            return failed();
    }
    return true;
}

} // namespace

bool writeCourseDatabase(const QString &existing, const QString &target, const Courses &courses,
                         QString *error)
{
    if (QFileInfo::exists(existing) && !copyExisting(existing, target, error))
        return false;

    Connection out(QStringLiteral("orvalen-course-target"), target, QString());
    QSqlDatabase db = out.db();
    const auto fail = [&](const QString &what, const QSqlError &cause = {}) {
        const SqliteTrouble trouble = sqliteTroubleOf(db, cause);
        *error = trouble == SqliteTrouble::DiskFull || trouble == SqliteTrouble::FileSizeLimit ||
                         trouble == SqliteTrouble::ReadOnly
                     ? QStringLiteral("%1: cannot write it: %2 (%3)").arg(target, sqliteTroubleEnglish(trouble), what)
                     : QStringLiteral("%1: %2").arg(target, what);
        db.rollback();
        return false;
    };
    if (!db.isOpen())
        return fail(db.lastError().text());
    if (!db.transaction())
        return fail(db.lastError().text());
    for (const auto &[code, records] : courses) {
        const std::optional<QString> table = schema::materialTableName(code);
        if (!table)
            return fail(QStringLiteral("unknown material code \"%1\"").arg(code));
        // A first build has no table to read, and no marks.
        QSet<QString> marked;
        {
            QSqlQuery old(db);
            if (old.exec(QStringLiteral("SELECT chinese FROM %1 WHERE isreaded <> 0").arg(*table)))
                while (old.next())
                    marked.insert(old.value(0).toString());
        }
        QString why;
        if (!schema::dropMaterialTable(db, code, &why) || !schema::createMaterialTable(db, code, &why))
            return fail(why);

        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO %1 (chinese, english, sndbegin, isreaded, note) "
                                           "VALUES (?, ?, ?, ?, ?)")
                                .arg(*table)))
            return fail(insert.lastError().text());
        for (const CourseRecord &r : records) {
            insert.bindValue(0, r.chinese);
            insert.bindValue(1, r.english);
            insert.bindValue(2, qint64(r.sndbegin));
            insert.bindValue(3, marked.contains(r.chinese) ? 1 : 0);
            insert.bindValue(4, r.note.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.note));
            if (!insert.exec())
                return fail(insert.lastError().text(), insert.lastError());
        }
    }
    if (!db.commit())
        return fail(db.lastError().text(), db.lastError());
    return true;
}

bool writeCourseDatabase(const QString &existing, const QString &target, QStringView code,
                         const std::vector<CourseRecord> &records, QString *error)
{
    return writeCourseDatabase(existing, target, Courses{{code.toString(), records}}, error);
}

std::optional<Courses> readCourses(const QString &file, QString *error)
{
    Connection in(QStringLiteral("orvalen-course-read"), file,
                  QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    QSqlDatabase db = in.db();
    QSqlQuery q(db);
    if (!db.isOpen() || !q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        *error = QStringLiteral("%1: not a database that can be read: %2")
                     .arg(file, db.isOpen() ? q.lastError().text() : db.lastError().text());
        return std::nullopt;
    }
    QSet<QString> tables;
    while (q.next())
        tables.insert(q.value(0).toString());
    q.finish();

    Courses courses;
    for (const QString &code : {QStringLiteral("365"), QStringLiteral("900")}) {
        const QString table = *schema::materialTableName(code);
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
        if (chinese < 0 || english < 0 || sndbegin < 0) {
            *error = QStringLiteral("%1: %2 lacks the sentence fields").arg(file, table);
            return std::nullopt;
        }
        std::vector<CourseRecord> &records = courses[code];
        while (q.next())
            records.push_back({q.value(chinese).toString(), q.value(english).toString(), q.value(sndbegin).toLongLong(),
                               note < 0 ? QString() : q.value(note).toString()});
        q.finish();
    }
    return courses;
}

} // namespace orvalen
