// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "materialfixture.h"

#include "material/materialschema.h"
#include "material/sentencelist.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <atomic>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace orvalen::test {

Connection::Connection(const QString &path, int busyTimeoutMs)
{
    // The counter is shared by the whole process and atomic, so every Connection gets its own name
    // and addDatabase never replaces a connection that is still open, even when two objects point
    // at the same file at once.
    static std::atomic<int> serial{0};
    m_name = QStringLiteral("test-connection-%1").arg(++serial);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    // The busy timeout is how many milliseconds SQLite waits on a file locked by another
    // connection before giving up; the default 0 makes such a lock fail at once.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    // Any failure to open ends the whole test run through qFatal rather than leaving a closed
    // handle behind.
    if (!m_db.open())
        qFatal("cannot open %s: %s", qPrintable(path), qPrintable(m_db.lastError().text()));
}

Connection::~Connection()
{
    m_db.close();
    // The member is reset to an empty QSqlDatabase before removeDatabase, because Qt keeps and
    // warns about a connection while any QSqlDatabase still refers to it; live queries on db()
    // hold it the same way.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// Only success or failure comes back; the error text is dropped, so callers that need it use a
// QSqlQuery of their own.
bool Connection::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    return q.exec(sql);
}

MaterialFolder::MaterialFolder()
{
    // The literal "%20" stays as three characters in the folder name, so code that percent-decodes
    // the path would look in the wrong place; mkpath builds it inside the temporary directory,
    // which m_tmp removes when the fixture dies.
    const QString folder = m_tmp.filePath(QStringLiteral("程序 文件#1%20"));
    QDir().mkpath(folder);
    app.AppTitle = QStringLiteral("Orvalen 测试");
    // AppDir is built from the native-separator form of the folder, as the program would see it on
    // this platform.
    app.AppDir = appDirFromFolder(QDir::toNativeSeparators(folder), nativeSeparator());
}

MaterialFolder::~MaterialFolder()
{
#ifdef Q_OS_LINUX
    // Only a flag that makeReadOnly really set is cleared; the destructor body runs before m_tmp's
    // destructor, so the file is no longer immutable when the temporary folder is removed.
    if (m_immutable) {
        const int fd = ::open(QFile::encodeName(dbPath()).constData(), O_RDONLY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
#endif
    // Restores owner read and write, undoing makeReadOnly's permission change before the temporary
    // folder goes.
    QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner);
}

QString MaterialFolder::dbPath() const
{
    // The database is always the file cEnglish.mdb in the program folder, found through app.file.
    return app.file(u"cEnglish.mdb");
}

void MaterialFolder::addTable(const QString &code, const Records &records)
{
    {
        // The creating connection lives in its own block so it is closed before insert opens
        // another on the same file.
        Connection c(dbPath());
        QString error;
        if (!createMaterialTable(c.db(), code, &error))
            qFatal("cannot create the table of %s: %s", qPrintable(code), qPrintable(error));
    }
    insert(*materialTableName(code), records);
}

void MaterialFolder::addTableNamed(const QString &table, const Records &records, bool withIndex)
{
    {
        Connection c(dbPath());
        // The table name goes into the SQL unquoted, so it must be a plain identifier; english
        // alone is declared nullable, and the four fields are the ones insert, dump and column
        // use.
        bool ok = c.exec(QStringLiteral("CREATE TABLE %1 (chinese TEXT, english TEXT NULL, "
                                        "sndbegin INTEGER, isreaded INTEGER)")
                             .arg(table));
        if (ok && withIndex)
            ok = c.exec(QStringLiteral("CREATE INDEX %1_chinese ON %1 (chinese)").arg(table));
        if (!ok)
            qFatal("cannot create %s", qPrintable(table));
    }
    insert(table, records);
}

void MaterialFolder::insert(const QString &table, const Records &records)
{
    Connection c(dbPath());
    // All rows go in one transaction, so SQLite writes once rather than once per row; a failing
    // row ends the run through qFatal before COMMIT.
    c.exec(QStringLiteral("BEGIN"));
    {
        // The query sits in its own block so it is destroyed before the Connection destructor
        // removes the database.
        QSqlQuery q(c.db());
        q.prepare(
            QStringLiteral("INSERT INTO %1 (chinese, english, sndbegin, isreaded) VALUES (?, ?, ?, ?)").arg(table));
        for (const Rec &r : records) {
            // Values are bound by position, in the column order of the INSERT.
            q.addBindValue(r.chinese);
            q.addBindValue(r.english);
            q.addBindValue(r.sndbegin);
            q.addBindValue(r.isreaded);
            if (!q.exec())
                qFatal("insert into %s: %s", qPrintable(table), qPrintable(q.lastError().text()));
        }
    }
    c.exec(QStringLiteral("COMMIT"));
}

static QString fieldText(const QVariant &v)
{
    // NULL is shown as "<null>" so it cannot be mistaken for an empty text.
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

QStringList MaterialFolder::dump(const QString &table) const
{
    QStringList out;
    Connection c(dbPath());
    QSqlQuery q(c.db());
    // A failed query, such as one on a table that does not exist, yields the single entry "<no
    // table>" rather than an empty list that would look like an empty table.
    if (!q.exec(QStringLiteral("SELECT chinese, english, sndbegin, isreaded FROM %1 ORDER BY rowid").arg(table)))
        return {QStringLiteral("<no table>")};
    while (q.next())
        out << QStringList{fieldText(q.value(0)), fieldText(q.value(1)), fieldText(q.value(2)), fieldText(q.value(3))}
                   .join(QLatin1Char('|'));
    return out;
}

QVariantList MaterialFolder::column(const QString &table, const QString &field) const
{
    QVariantList out;
    Connection c(dbPath());
    QSqlQuery q(c.db());
    // Failure is not reported here: a missing table or field yields an empty list.
    q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(field, table));
    while (q.next())
        out << q.value(0);
    return out;
}

QByteArray MaterialFolder::bytes() const
{
    QFile f(dbPath());
    // A missing or unreadable file reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void MaterialFolder::writeBytes(const QByteArray &data)
{
    QFile f(dbPath());
    // A short write counts as failure just as a failed open does.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(dbPath()));
}

bool MaterialFolder::makeReadOnly()
{
    // Write permission is taken from owner, group and others, leaving read for all three.
    QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const auto writable = [this] {
        QFile f(dbPath());
        return f.open(QIODevice::ReadWrite);
    };
    // The probe opens for ReadWrite, which does not truncate; if permissions alone already refuse
    // it, the immutable flag is never tried.
    if (!writable())
        return true;
#ifdef Q_OS_LINUX
    // Permissions do not bind root; the immutable flag does.
    const int fd = ::open(QFile::encodeName(dbPath()).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    // Setting FS_IMMUTABLE_FL needs CAP_LINUX_IMMUTABLE and a file system that keeps the flag;
    // m_immutable records success so the destructor knows to clear it.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
#endif
    // The answer is a fresh probe, so on a system without the flag a file root can still write
    // reports false.
    return !writable();
}

QStringList renderRows(const SentenceList &list)
{
    // A missing position renders as empty text.
    const auto pos = [](const std::optional<std::int32_t> &p) { return p ? QString::number(*p) : QString(); };
    QStringList out;
    // SentenceList rows are numbered from 1, so k runs from 1 up to count() inclusive.
    for (int k = 1; k <= list.count(); ++k) {
        const SentenceRow *r = list.row(k);
        out << QStringList{r->number, r->chinese, r->english, r->code, pos(r->mark), pos(r->endMark)}.join(
            QLatin1Char('|'));
    }
    return out;
}

} // namespace orvalen::test
