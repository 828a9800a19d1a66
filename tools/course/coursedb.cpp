/*
 * Builds a new course database file from an optional existing one. copyExisting first snapshots
 * the existing file into the target. writeCourseDatabase then opens the target and, in one
 * transaction, drops and recreates the course's table and inserts the records. Before the drop it
 * collects the Chinese texts of rows marked as read. Both steps go through Connection, which ties
 * a named QSQLITE connection to a scope, so every QSqlDatabase and QSqlQuery handle on it must be
 * gone before that scope ends. Failures come back as false with a message naming the file.
 */
#include "coursedb.h"

#include "material/materialschema.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace orvalen::course {

namespace {

// A named connection that is removed once its last handle is gone.
class Connection {
public:
    // The connection is opened right away, but a failure is not reported here; callers check
    // db().isOpen() and read lastError().
    Connection(const QString &name, const QString &file, const QString &options)
        : m_name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(options);
        db.open();
    }
    // Every QSqlDatabase and QSqlQuery made from this connection must be destroyed before this
    // destructor runs, which is why callers keep their handles in inner blocks or declare them
    // after the Connection.
    ~Connection() { QSqlDatabase::removeDatabase(m_name); }
    // Passing false returns the registered connection as it is, without trying to open it again.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

bool copyExisting(const QString &existing, const QString &target, QString *error)
{
    Connection source(QStringLiteral("orvalen-course-source"), existing,
                      QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    {
        // The handle lives only in this inner block, so it is gone before source's destructor
        // removes the connection.
        QSqlDatabase db = source.db();
        if (!db.isOpen()) {
            *error = QStringLiteral("%1: cannot open: %2").arg(existing, db.lastError().text());
            return false;
        }
        // VACUUM INTO copies a consistent snapshot, including what another
        // connection still holds in a write-ahead log.
        QSqlQuery q(db);
        // The target path is a bound parameter, so it needs no quoting in the SQL; a prepare or
        // exec failure gives the same message.
        if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
            *error = QStringLiteral("%1: not an SQLite database (%2); move it away to build a new one")
                         .arg(existing, q.lastError().text());
            return false;
        }
        q.addBindValue(target);
        if (!q.exec()) {
            *error = QStringLiteral("%1: not an SQLite database (%2); move it away to build a new one")
                         .arg(existing, q.lastError().text());
            return false;
        }
    }
    return true;
}

} // namespace

bool writeCourseDatabase(const QString &existing, const QString &target, QStringView code,
                         const std::vector<CourseRecord> &records, QString *error)
{
    // With no existing file the target starts empty, and the course table is the only one written
    // into it.
    if (QFileInfo::exists(existing) && !copyExisting(existing, target, error))
        return false;

    // Opened with no options, so read-write, once the snapshot is in place; db and insert are
    // declared after out so they are destroyed before it.
    Connection out(QStringLiteral("orvalen-course-target"), target, QString());
    QSqlDatabase db = out.db();
    // Every failure after this point rolls back the transaction, so an error leaves none of this
    // call's changes in the target.
    const auto fail = [&](const QString &what) {
        *error = QStringLiteral("%1: %2").arg(target, what);
        db.rollback();
        return false;
    };
    if (!db.isOpen())
        return fail(db.lastError().text());
    if (!db.transaction())
        return fail(db.lastError().text());
    // Dereferenced unchecked: the caller must pass a code that has a table.
    const QString table = *schema::materialTableName(code);
    // The learner's notebook outlives a rebuild of the course: a sentence that
    // is still there, found by its Chinese text as the notebook finds it,
    // keeps its mark. A first build has no table to read, and no marks.
    QSet<QString> marked;
    {
        QSqlQuery old(db);
        // When the table does not exist yet, exec fails and marked simply stays empty.
        if (old.exec(QStringLiteral("SELECT chinese FROM %1 WHERE isreaded <> 0").arg(table)))
            while (old.next())
                marked.insert(old.value(0).toString());
    }
    QString why;
    if (!schema::dropMaterialTable(db, code, &why) || !schema::createMaterialTable(db, code, &why))
        return fail(why);

    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (chinese, english, sndbegin, isreaded, note) "
                                       "VALUES (?, ?, ?, ?, ?)")
                            .arg(table)))
        return fail(insert.lastError().text());
    for (const CourseRecord &r : records) {
        insert.bindValue(0, r.chinese);
        insert.bindValue(1, r.english);
        insert.bindValue(2, qint64(r.sndbegin));
        // Every new record whose Chinese text was marked in the old table is marked again,
        // including every record that shares that text.
        insert.bindValue(3, marked.contains(r.chinese) ? 1 : 0);
        // An empty note is stored as a typed NULL rather than an empty string.
        insert.bindValue(4, r.note.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.note));
        if (!insert.exec())
            return fail(insert.lastError().text());
    }
    if (!db.commit())
        return fail(db.lastError().text());
    return true;
}

} // namespace orvalen::course
