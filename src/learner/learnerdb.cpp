// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/learnerdb.h"

#include "app/privatefiles.h"
#include "learner/learnermigrations.h"
#include "learner/takerelist.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace orvalen {

namespace {

// The companions SQLite keeps beside a database: they belong to it, so a
// file set aside takes them along and a new one never inherits them.
const char *const kCompanions[] = {"-journal", "-wal", "-shm"};

// When the whole file was last checked, in the preferences table.
const QString kCheckedKey = QStringLiteral("learner.checked");

bool execAll(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    for (const QString &statement : splitSqlStatements(sql)) {
        if (!q.exec(statement)) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

bool systemSaysWritable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

SqliteTrouble troubleOfErrno(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return SqliteTrouble::DiskFull;
    case EFBIG:
        return SqliteTrouble::FileSizeLimit;
    case EACCES:
    case EPERM:
    case EROFS:
        return SqliteTrouble::ReadOnly;
    default:
        return SqliteTrouble::Other;
    }
}

// Troubles a read-only opening may get round: the file is sound, only
// writing it (or its companions) is barred.
bool writingIsBarred(SqliteTrouble trouble)
{
    return trouble == SqliteTrouble::ReadOnly || trouble == SqliteTrouble::DiskFull
           || trouble == SqliteTrouble::FileSizeLimit;
}

// The database a new file of the latest version holds: table and index
// names with the statements that make them, in the order they were made.
QList<std::pair<QString, QString>> latestSchema()
{
    static const QList<std::pair<QString, QString>> schema = [] {
        QList<std::pair<QString, QString>> out;
        static std::atomic<quint64> serial{0};
        const QString name = QStringLiteral("orvalen-learner-schema-%1").arg(++serial);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (db.open()) {
                QString error;
                for (const LearnerMigration &m : learnerMigrations()) {
                    if (!m.sql.isEmpty())
                        execAll(db, m.sql, &error);
                    if (m.apply)
                        m.apply(db, LearnerMigrationContext{}, &error);
                }
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL"
                                      " AND type IN ('table', 'index') ORDER BY rowid"));
                while (q.next())
                    out.append({q.value(0).toString(), q.value(1).toString()});
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }();
    return schema;
}

} // namespace

LearnerDb::LearnerDb(QString folder, OnDamage onDamage)
    : m_folder(std::move(folder)), m_onDamage(onDamage), m_writable(systemSaysWritable)
{}

LearnerDb::~LearnerDb()
{
    close();
}

QString LearnerDb::path() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(kFileName));
}

bool LearnerDb::isOpen() const
{
    return m_open;
}

QSqlDatabase LearnerDb::database() const
{
    return m_connection.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_connection, false);
}

int LearnerDb::schemaVersion() const
{
    if (m_connection.isEmpty())
        return -1;
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

SqliteTrouble LearnerDb::lastTrouble(const QSqlError &error) const
{
    return sqliteTroubleOf(database(), error);
}

bool LearnerDb::connect(Access access, QString *error)
{
    disconnect();
    static std::atomic<quint64> serial{0};
    m_connection = QStringLiteral("orvalen-learner-%1").arg(++serial);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs);
    if (access == Access::Immutable) {
        // Neither the file nor its companions can be written: read the file
        // as it stands, with no lock and no shared-memory file.
        db.setDatabaseName(QUrl::fromLocalFile(path()).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        options += QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI");
    } else {
        db.setDatabaseName(path());
        if (access == Access::ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    }
    db.setConnectOptions(options);
    m_readOnly = access != Access::ReadWrite;
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

void LearnerDb::disconnect()
{
    m_open = false;
    if (m_connection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

void LearnerDb::close()
{
    m_writer.reset(); // runs the writes still queued before the file closes
    disconnect();
}

QString LearnerDb::setAsideDamaged()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
    QString target = path() + QStringLiteral(".damaged-") + stamp;
    // Two damaged files in one minute keep both.
    for (int n = 2; QFile::exists(target); ++n)
        target = path() + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(path(), target))
        return {};
    for (const char *suffix : kCompanions) {
        const QString companion = path() + QLatin1String(suffix);
        if (QFile::exists(companion))
            QFile::rename(companion, target + QLatin1String(suffix));
    }
    return target;
}

bool LearnerDb::migrate(int from, QString *error)
{
    QSqlDatabase db = database();
    for (const LearnerMigration &m : learnerMigrations()) {
        if (m.version <= from)
            continue;
        if (!db.transaction()) {
            *error = db.lastError().text();
            return false;
        }
        bool ok = m.sql.isEmpty() || execAll(db, m.sql, error);
        if (ok && m.apply)
            ok = m.apply(db, LearnerMigrationContext{m_rowKeys}, error);
        // The version is part of the same transaction: a file is at version
        // n exactly when everything of n is in it.
        if (ok)
            ok = execAll(db, QStringLiteral("PRAGMA user_version = %1").arg(m.version), error);
        if (!ok || !db.commit()) {
            if (ok)
                *error = db.lastError().text();
            m_failure = sqliteTroubleNow(db);
            db.rollback();
            return false;
        }
    }
    return true;
}

// A file of the latest version that lacks a table (made by hand, or by a
// program that went wrong) gets it back, empty, rather than failing at the
// first write into it.
bool LearnerDb::createMissingTables(QString *error)
{
    QSqlDatabase db = database();
    QSet<QString> present;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master"))) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next())
            present.insert(q.value(0).toString());
    }
    QStringList missing;
    for (const auto &[name, sql] : latestSchema())
        if (!present.contains(name))
            missing << sql;
    if (missing.isEmpty())
        return true;
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    for (const QString &sql : missing) {
        if (!q.exec(sql)) {
            *error = q.lastError().text();
            m_failure = sqliteTroubleNow(db);
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        m_failure = sqliteTroubleNow(db);
        db.rollback();
        return false;
    }
    return true;
}

// The light check reads the header and the schema, which is enough to tell
// a file that is not a database; the whole check reads every page.
SqliteTrouble LearnerDb::check(bool whole, QString *error)
{
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
        *error = q.lastError().text();
        return lastTrouble(q.lastError());
    }
    // A file shorter than its header says lost its end; pages still in the
    // write-ahead log may lie beyond it, so only without one.
    if (QFileInfo(path() + QStringLiteral("-wal")).size() == 0 && q.exec(QStringLiteral("PRAGMA page_count"))
        && q.next()) {
        const qint64 pages = q.value(0).toLongLong();
        if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next()
            && QFileInfo(path()).size() < pages * q.value(0).toLongLong()) {
            *error = QStringLiteral("truncated");
            return SqliteTrouble::Damaged;
        }
    }
    if (!whole)
        return SqliteTrouble::None;
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) {
        *error = q.lastError().text();
        return lastTrouble(q.lastError());
    }
    if (q.value(0).toString() != QLatin1String("ok")) {
        *error = q.value(0).toString();
        return SqliteTrouble::Damaged;
    }
    return SqliteTrouble::None;
}

bool LearnerDb::checkIsDue()
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT value FROM preferences WHERE key = ?"));
    q.addBindValue(kCheckedKey);
    if (!q.exec() || !q.next())
        return true;
    const QDateTime last = QDateTime::fromString(q.value(0).toString(), Qt::ISODate);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return !last.isValid() || last > now || last.daysTo(now) >= kCheckEveryDays;
}

void LearnerDb::noteChecked()
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO preferences (key, value) VALUES (?, ?)"));
    q.addBindValue(kCheckedKey);
    q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    q.exec(); // not noted: the next start checks again
}

LearnerDbStatus LearnerDb::open()
{
    disconnect();
    LearnerDbStatus status;
    const QString shown = QDir::toNativeSeparators(path());
    const auto leftAsItIs = [&](LearnerDbStatus::State state, SqliteTrouble trouble, const QString &message) {
        disconnect();
        status.state = state;
        status.trouble = trouble;
        status.message = message;
        return status;
    };
    const auto failed = [&](SqliteTrouble trouble, const QString &why) {
        const QString what =
            trouble == SqliteTrouble::Other || trouble == SqliteTrouble::None ? why : sqliteTroubleText(trouble);
        return leftAsItIs(
            LearnerDbStatus::State::Failed, trouble,
            QStringLiteral("无法打开练习记录文件“%1”：%2。文件保持原样，这次的练习不会被记下。").arg(shown, what));
    };
    // A file this opening made and could not finish goes again, so a later
    // start does not take a half-made file for the learner's.
    const auto removeMade = [&] {
        disconnect();
        QFile::remove(path());
        for (const char *suffix : kCompanions)
            QFile::remove(path() + QLatin1String(suffix));
    };
    const auto createNew = [&](QString *why) -> SqliteTrouble {
        if (!m_writable(m_folder)) {
            *why = QStringLiteral("文件夹不能写入");
            return SqliteTrouble::ReadOnly;
        }
        if (!createPrivateFile(path())) {
            const int error = errno;
            *why = QString::fromLocal8Bit(strerror(error));
            return troubleOfErrno(error);
        }
        return connect(Access::ReadWrite, why) ? SqliteTrouble::None : lastTrouble(database().lastError());
    };

    if (!makePrivateFolder(m_folder))
        return failed(troubleOfErrno(errno), QStringLiteral("无法创建文件夹"));
    const bool existed = QFileInfo::exists(path());
    bool whole = false;
    QString error;
    if (!existed) {
        status.state = LearnerDbStatus::State::Created;
        if (const SqliteTrouble t = createNew(&error); t != SqliteTrouble::None) {
            if (t != SqliteTrouble::ReadOnly)
                removeMade();
            return failed(t, error);
        }
        whole = true;
    } else {
        if (!QFileInfo(path()).isReadable())
            return failed(SqliteTrouble::Unreadable, {});
        makePrivateFile(path());
        bool unclean = false;
        for (const char *suffix : kCompanions) {
            const QString companion = path() + QLatin1String(suffix);
            if (QFileInfo::exists(companion)) {
                makePrivateFile(companion);
                unclean = unclean || QLatin1String(suffix) != QLatin1String("-shm");
            }
        }
        status.state = LearnerDbStatus::State::Opened;

        // A file that cannot be written, or whose companions cannot be, is
        // read as it stands; the learner is told why nothing is recorded.
        Access access = m_writable(path()) && m_writable(m_folder) ? Access::ReadWrite : Access::ReadOnly;
        SqliteTrouble barred = access == Access::ReadOnly ? SqliteTrouble::ReadOnly : SqliteTrouble::None;
        SqliteTrouble trouble = connect(access, &error) ? check(false, &error) : lastTrouble(database().lastError());
        // Read-only, SQLite still wants its shared-memory file, which a
        // closed folder cannot give: then the file is read with no lock.
        while (access != Access::Immutable
               && (writingIsBarred(trouble) || (access == Access::ReadOnly && trouble == SqliteTrouble::Unreadable))) {
            if (writingIsBarred(trouble))
                barred = trouble;
            access = access == Access::ReadWrite ? Access::ReadOnly : Access::Immutable;
            trouble = connect(access, &error) ? check(false, &error) : lastTrouble(database().lastError());
        }
        if (trouble == SqliteTrouble::None) {
            whole = unclean || checkIsDue();
            if (whole)
                trouble = check(true, &error);
        }
        if (trouble == SqliteTrouble::Locked)
            return leftAsItIs(
                LearnerDbStatus::State::Locked, trouble,
                QStringLiteral("练习记录文件“%1”正被另一个程序占用，现在打不开。文件保持原样，稍后再试。").arg(shown));
        if (trouble == SqliteTrouble::Damaged && m_onDamage == OnDamage::Refuse)
            return leftAsItIs(LearnerDbStatus::State::Damaged, trouble,
                              QStringLiteral("练习记录文件“%1”已损坏。文件保持原样。").arg(shown));
        if (trouble == SqliteTrouble::Damaged) {
            disconnect();
            status.setAside = setAsideDamaged();
            if (status.setAside.isEmpty())
                return failed(SqliteTrouble::Other, QStringLiteral("文件已损坏，且无法改名"));
            status.state = LearnerDbStatus::State::Recreated;
            status.trouble = SqliteTrouble::Damaged;
            if (const SqliteTrouble t = createNew(&error); t != SqliteTrouble::None) {
                if (t != SqliteTrouble::ReadOnly)
                    removeMade();
                return leftAsItIs(LearnerDbStatus::State::Failed, t,
                                  QStringLiteral("练习记录文件已损坏，已改名为“%1”保留；新的练习记录文件没能建立：%2。")
                                      .arg(QDir::toNativeSeparators(status.setAside),
                                           t == SqliteTrouble::Other ? error : sqliteTroubleText(t)));
            }
            whole = true;
        } else if (trouble != SqliteTrouble::None) {
            return failed(trouble, error);
        }
        if (barred != SqliteTrouble::None && m_readOnly) {
            status.state = LearnerDbStatus::State::ReadOnly;
            status.trouble = barred;
        }
    }

    const int version = schemaVersion();
    if (version < 0)
        return failed(SqliteTrouble::Other, QStringLiteral("读不出版本"));
    if (version > latestLearnerVersion())
        return leftAsItIs(
            LearnerDbStatus::State::TooNew, SqliteTrouble::None,
            QStringLiteral("练习记录文件“%1”由较新版本的程序写成，本程序不能使用它；文件保持原样，未作改动。")
                .arg(shown));
    const bool made =
        status.state == LearnerDbStatus::State::Created || status.state == LearnerDbStatus::State::Recreated;
    bool keysOn = true;
    {
        QSqlDatabase db = database();
        keysOn = execAll(db, QStringLiteral("PRAGMA foreign_keys = ON"), &error);
        if (!keysOn)
            m_failure = sqliteTroubleNow(db);
    }
    if (!keysOn)
        return failed(m_failure, error);
    if (version < latestLearnerVersion() && m_readOnly)
        return failed(status.trouble, {});
    if (!m_readOnly) {
        m_failure = SqliteTrouble::Other;
        if (!migrate(version, &error) || !createMissingTables(&error)) {
            // Rolled back: an older file is as it was.
            const SqliteTrouble t = m_failure;
            if (made)
                removeMade();
            return failed(t == SqliteTrouble::None ? SqliteTrouble::Other : t, error);
        }
        // A log entry is written at every listen, on the window's thread: with
        // a write-ahead log and normal syncing a commit does not wait for the disk.
        QSqlDatabase db = database();
        execAll(db, QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL"), &error);
        if (whole)
            noteChecked();
    }
    m_open = true;
    if (!m_readOnly) {
        SqliteWriter::Options writes;
        writes.busyTimeoutMs = m_busyTimeoutMs;
        writes.pragmas = QStringList{QStringLiteral("foreign_keys = ON")};
        m_writer = std::make_unique<SqliteWriter>(path(), writes);
    }

    if (status.state == LearnerDbStatus::State::Recreated) {
        status.takesRelisted =
            relistTakesOnDisk(database(), QDir(m_folder).filePath(QStringLiteral("takes")), m_rowKeys);
        status.message = QStringLiteral("练习记录文件已损坏，已改名为“%1”保留，并新建了一个练习记录。")
                             .arg(QDir::toNativeSeparators(status.setAside));
        if (status.takesRelisted > 0)
            status.message += QStringLiteral("磁盘上的 %1 段录音已重新列出。").arg(status.takesRelisted);
        status.message += QStringLiteral("练习历史、自编的练习步骤、按键设定、各教材的设置和导入的教材没能带过来，"
                                         "它们还在改名保留的文件里。");
    } else if (status.state == LearnerDbStatus::State::ReadOnly) {
        status.message =
            QStringLiteral("练习记录文件“%1”现在不能写入（%2）：可以照常练习，但这次的练习、录音和设置不会被记下。"
                           "文件保持原样。")
                .arg(shown, sqliteTroubleText(status.trouble));
    }
    return status;
}

} // namespace orvalen
