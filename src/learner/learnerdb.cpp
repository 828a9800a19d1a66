#include "learner/learnerdb.h"

#include "learner/learnermigrations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace orvalen {

namespace {

// The companions SQLite keeps beside a database: they belong to it, so a
// file set aside takes them along and a new one never inherits them.
const char *const kCompanions[] = {"-journal", "-wal", "-shm"};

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

// False when the file is not a database or SQLite finds it damaged.
bool looksSound(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
        return false;
    return q.value(0).toString() == QLatin1String("ok") && !q.next();
}

} // namespace

LearnerDb::LearnerDb(QString folder) : m_folder(std::move(folder)) {}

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

bool LearnerDb::connect(QString *error)
{
    disconnect();
    static std::atomic<quint64> serial{0};
    m_connection = QStringLiteral("orvalen-learner-%1").arg(++serial);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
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
            db.rollback();
            return false;
        }
    }
    return true;
}

LearnerDbStatus LearnerDb::open()
{
    LearnerDbStatus status;
    const QString shown = QDir::toNativeSeparators(path());
    const auto failed = [&](const QString &why) {
        disconnect();
        status.state = LearnerDbStatus::State::Failed;
        status.message = QStringLiteral("无法打开练习记录文件“%1”：%2").arg(shown, why);
        return status;
    };

    if (!QDir().mkpath(m_folder))
        return failed(QStringLiteral("无法创建文件夹"));
    const bool existed = QFile::exists(path());
    status.state = existed ? LearnerDbStatus::State::Opened : LearnerDbStatus::State::Created;

    QString error;
    if (!connect(&error))
        return failed(error);
    if (existed) {
        bool sound = false;
        {
            QSqlDatabase db = database();
            sound = looksSound(db);
        }
        if (!sound) {
            disconnect();
            status.setAside = setAsideDamaged();
            if (status.setAside.isEmpty())
                return failed(QStringLiteral("文件已损坏，且无法改名"));
            status.state = LearnerDbStatus::State::Recreated;
            status.message = QStringLiteral("练习记录文件已损坏，已改名为“%1”保留，并新建了一个空的练习记录。")
                                 .arg(QDir::toNativeSeparators(status.setAside));
            if (!connect(&error))
                return failed(error);
        }
    }

    const int version = schemaVersion();
    if (version < 0)
        return failed(QStringLiteral("读不出版本"));
    if (version > latestLearnerVersion()) {
        disconnect();
        status.state = LearnerDbStatus::State::TooNew;
        status.message = QStringLiteral("练习记录文件“%1”由较新版本的程序写成，本程序不能使用它；文件保持原样，未作改动。")
                             .arg(shown);
        return status;
    }
    QSqlDatabase db = database();
    if (!execAll(db, QStringLiteral("PRAGMA foreign_keys = ON"), &error))
        return failed(error);
    if (!migrate(version, &error))
        return failed(error);
    // A log entry is written at every listen, on the window's thread: with a
    // write-ahead log and normal syncing a commit does not wait for the disk.
    execAll(db, QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL"), &error);
    m_open = true;
    return status;
}

} // namespace orvalen
