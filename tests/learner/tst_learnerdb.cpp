// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Opening the learner database: created, migrated, a damaged file set aside
// under a dated name with its takes listed again, and every other trouble
// (a lock, a file or folder that cannot be written, a full disk, a file-size
// limit, a newer file) told as what it is with the file left as it was.
#include "learner/learnerdb.h"
#include "learner/learnermigrations.h"
#include "learner/takefile.h"
#include "learner/takestore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>

using namespace orvalen;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one in the before/after byte checks below.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate makes shorter content replace a longer file whole. A failing QVERIFY here returns only
// from this helper, not from the calling test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Table names from sqlite_master in name order. Used to see which tables open() created, or kept,
// in a file.
QStringList tables(const LearnerDb &db)
{
    QStringList names;
    QSqlQuery q(db.database());
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// A sound database whose pages are then overwritten in the middle.
QByteArray damagedDatabase(const QString &scratch)
{
    {
        // The LearnerDb lives only in this block, so its connection is closed before the file's
        // bytes are read below.
        LearnerDb db(scratch);
        db.open();
        QSqlQuery q(db.database());
        q.exec(QStringLiteral("CREATE TABLE filler (t TEXT)"));
        // 400 rows of 200 characters in one transaction is about 80,000 bytes of text. That makes
        // the file span many 4096-byte blocks, so the damage made in its middle lands on data.
        db.database().transaction();
        for (int i = 0; i < 400; ++i)
            q.exec(QStringLiteral("INSERT INTO filler VALUES ('%1')").arg(QString(200, QChar(u'a' + i % 26))));
        db.database().commit();
        // The whole file is checked when a check is due.
        q.exec(QStringLiteral("DELETE FROM preferences WHERE key = 'learner.checked'"));
    }
    QByteArray bytes = readAll(QDir(scratch).filePath(QStringLiteral("learner.db")));
    // Half the size is rounded down to a multiple of 4096, and the last 4096 bytes are never
    // touched. For example, a 90112-byte file has 64 bytes of 0x5a written at offsets 45056,
    // 49152, and so on up to 81920: ten blocks.
    for (int i = (bytes.size() / 2) & ~4095; i < bytes.size() - 4096; i += 4096)
        std::fill(bytes.begin() + i, bytes.begin() + i + 64, char(0x5a));
    return bytes;
}

// Keeps only the permission bits. When stat fails it returns 07777, which never equals 0700 or
// 0600, so a missing file fails those compares.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : mode_t(07777);
}

// Every test relies on the database being the file learner.db directly inside the given folder.
QString learnerFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("learner.db"));
}

// A sound file of the latest version with some practice in it (enough that
// the middle of the file, where damage is made, holds the log and not the
// schema), closed
// cleanly (no write-ahead log left), and checked today.
const int kGoodFileRows = 1500;
// Opens the folder through LearnerDb (creating it at the latest version) and adds rows in one
// prepared, committed transaction. The minute field is i % 60 padded to two digits, so the row
// with i = 75 gets minute 15. The row column runs from 1 to rows.
void makeGoodFile(const QString &folder, int rows = kGoodFileRows)
{
    LearnerDb db(folder);
    QVERIFY(db.open().usable());
    QSqlQuery q(db.database());
    db.database().transaction();
    q.prepare(
        QStringLiteral("INSERT INTO practice_log (at, course, row, kind, speed) VALUES (?, '900', ?, 'listen', 1.0)"));
    for (int i = 0; i < rows; ++i) {
        q.addBindValue(QStringLiteral("2026-12-13T07:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')));
        q.addBindValue(i + 1);
        QVERIFY(q.exec());
    }
    QVERIFY(db.database().commit());
}

// Returns -1 when the query fails, for example on a closed connection or a missing table. That
// keeps it distinct from an empty log, which gives 0.
int logRows(LearnerDb &db)
{
    QSqlQuery q(db.database());
    return q.exec(QStringLiteral("SELECT count(*) FROM practice_log")) && q.next() ? q.value(0).toInt() : -1;
}

// Returns bare file names, not paths, so callers join them with the folder before reading them.
QStringList setAsideFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("learner.db.damaged-*")}, QDir::Files);
}

// Pages in the middle overwritten, as a disk that lost some writes leaves them.
void damagePages(const QString &file)
{
    // The same block damage as damagedDatabase, but done in place on an existing file.
    QByteArray bytes = readAll(file);
    for (int i = (bytes.size() / 2) & ~4095; i < bytes.size() - 4096; i += 4096)
        std::fill(bytes.begin() + i, bytes.begin() + i + 64, char(0x5a));
    writeAll(file, bytes);
}

// Rewrites the stored check time through its own named connection, not through LearnerDb. The
// query is finished, the connection closed and the handle dropped before removeDatabase, because
// Qt warns when a connection still in use is removed.
void forgetLastCheck(const QString &folder, const QString &when)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check-stamp"));
    db.setDatabaseName(learnerFile(folder));
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("UPDATE preferences SET value = '%1' WHERE key = 'learner.checked'").arg(when)));
    q.finish();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check-stamp"));
}

// Makes a file or folder read-only in a way that binds root too (the
// immutable flag); false where this file system cannot.
bool makeImmutable(const QString &path, bool on)
{
    // For a non-root user the owner's mode bits are enough. Turning on keeps read and execute but
    // drops write; execute is what lets a folder still be entered. Root ignores mode bits, hence
    // chattr.
    if (::geteuid() != 0)
        return QFile::setPermissions(path, on ? QFile::ReadOwner | QFile::ExeOwner
                                              : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {QLatin1String(on ? "+i" : "-i"), path});
    // True only if chattr finished, exited normally and returned 0. A file system without the
    // flag, or a missing chattr, gives false.
    return chattr.waitForFinished() && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
}

// Holds the learner database the way another program would.
class OtherProgram {
public:
    // A raw SQLite connection outside Qt. Exclusive locking mode, an exclusive transaction and an
    // uncommitted insert keep the file locked until the destructor runs.
    explicit OtherProgram(const QString &file)
    {
        sqlite3_open(QFile::encodeName(file).constData(), &m_db);
        sqlite3_exec(m_db,
                     "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                     "INSERT INTO key_bindings VALUES ('held', 'x');",
                     nullptr, nullptr, nullptr);
    }
    ~OtherProgram()
    {
        // Rolling back drops the held row, so the file keeps its earlier bytes; closing then
        // releases the lock.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }

private:
    sqlite3 *m_db = nullptr;
};

// A full disk, as SQLite meets it: every connection this process opens may
// not grow its database by a single page ("database or disk is full").
class FullDisk {
public:
    // The auto-extension runs noRoomToGrow on every connection opened after construction, so only
    // connections opened later are limited. The destructor unregisters it.
    FullDisk() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&noRoomToGrow)); }
    ~FullDisk() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&noRoomToGrow)); }

private:
    // Returning SQLITE_OK lets the connection open normally, with only the page limit applied.
    static int noRoomToGrow(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        // Never below the pages the file has: so exactly what it has.
        sqlite3_exec(db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr);
        return SQLITE_OK;
    }
};

// Limits the size of files this process may write, as `ulimit -f` does;
// the signal that would end the process is ignored, as the program does.
class FileSizeLimit {
public:
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    // Only the soft limit is lowered, and the old limits are kept for the destructor.
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit small = m_old;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    // The limits in force before construction, put back by the destructor.
    struct rlimit m_old {};
};

// Each value names one way the good file is spoiled or blocked just before open() in
// troubleIsToldAsWhatItIs.
enum class Fixture {
    Locked,
    ReadOnlyFile,
    ReadOnlyFolder,
    FullDisk,
    FileSizeLimit,
    Truncated,
    NotADatabase,
    DamagedPagesCheckDue,
    DamagedPagesAfterUncleanEnd,
    DamagedPagesCheckedToday,
    TooNew,
};

} // namespace

// Declared so these types can serve as QTest data columns.
Q_DECLARE_METATYPE(Fixture)
Q_DECLARE_METATYPE(LearnerDbStatus::State)
Q_DECLARE_METATYPE(SqliteTrouble)

class TestLearnerDb : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The folder is nested and has a non-ASCII name, so open() must make the missing parent
    // folders. The inner block closes the first connection, so the second open must find the saved
    // key binding and report Opened, not Created.
    void createsAndReopens()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("deep/已有 folder"));
        {
            LearnerDb db(folder);
            const LearnerDbStatus s = db.open();
            QCOMPARE(s.state, LearnerDbStatus::State::Created);
            QVERIFY(s.message.isEmpty());
            QCOMPARE(db.schemaVersion(), latestLearnerVersion());
            for (const char *t : {"recipes", "recipe_steps", "key_bindings", "material_settings", "practice_log"})
                QVERIFY2(tables(db).contains(QLatin1String(t)), t);
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO key_bindings VALUES ('play', 'Space')")));
        }
        LearnerDb again(folder);
        QCOMPARE(again.open().state, LearnerDbStatus::State::Opened);
        QSqlQuery q(again.database());
        QVERIFY(q.exec(QStringLiteral("SELECT keys FROM key_bindings")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Space"));
    }

    // Dropping every table and setting user_version to 0 makes the file look as if no migration
    // has run. The foreign table "kept" checks that migrating leaves tables it does not know about
    // in place.
    void migratesAnOlderFile()
    {
        QTemporaryDir dir;
        {
            // A file from before any migration: version 0 with a table of its own.
            LearnerDb db(dir.path());
            db.open();
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral("DROP TABLE recipe_steps")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE recipes")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE key_bindings")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE material_settings")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE practice_log")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE preferences")));
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 0")));
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE kept (x)")));
        }
        LearnerDb db(dir.path());
        QCOMPARE(db.open().state, LearnerDbStatus::State::Opened);
        QCOMPARE(db.schemaVersion(), latestLearnerVersion());
        QVERIFY(tables(db).contains(QStringLiteral("kept")));
        QVERIFY(tables(db).contains(QStringLiteral("practice_log")));
    }

    void setsDamagedFileAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a database")
            << QByteArray("這不是資料庫 — just some text that is long enough to look like a file\n").repeated(40);
        // The scratch folder is deleted when this function returns. Only the returned bytes are
        // used as data.
        QTemporaryDir scratch;
        QTest::newRow("damaged pages") << damagedDatabase(scratch.path());
    }
    // The bad bytes are written as learner.db before open(). The set-aside name must end in eight
    // digits, a dash and four digits. Its bytes must be unchanged, and the message must name it
    // with native separators.
    void setsDamagedFileAside()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("learner.db"));
        writeAll(file, bytes);

        LearnerDb db(dir.path());
        const LearnerDbStatus s = db.open();
        QCOMPARE(s.state, LearnerDbStatus::State::Recreated);
        QVERIFY(db.isOpen());
        QCOMPARE(db.schemaVersion(), latestLearnerVersion());
        QVERIFY(
            QRegularExpression(QStringLiteral("learner\\.db\\.damaged-\\d{8}-\\d{4}$")).match(s.setAside).hasMatch());
        QCOMPARE(readAll(s.setAside), bytes);
        QVERIFY(s.message.contains(QDir::toNativeSeparators(s.setAside)));
    }

    // Each trouble: what becomes of the file and what the learner is told.
    void troubleIsToldAsWhatItIs_data()
    {
        using State = LearnerDbStatus::State;
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<State>("state");
        QTest::addColumn<SqliteTrouble>("trouble");
        // When false, the row expects no set-aside file and the database file byte for byte as it
        // was.
        QTest::addColumn<bool>("setAside"); // else the file is left byte for byte
        QTest::addColumn<QString>("told");
        QTest::newRow("locked") << Fixture::Locked << State::Locked << SqliteTrouble::Locked << false
                                << QStringLiteral("正被另一个程序占用");
        QTest::newRow("read-only file") << Fixture::ReadOnlyFile << State::ReadOnly << SqliteTrouble::ReadOnly << false
                                        << QStringLiteral("现在不能写入（文件或它所在的文件夹不能写入）");
        QTest::newRow("read-only folder") << Fixture::ReadOnlyFolder << State::ReadOnly << SqliteTrouble::ReadOnly
                                          << false << QStringLiteral("现在不能写入（文件或它所在的文件夹不能写入）");
        QTest::newRow("full disk") << Fixture::FullDisk << State::Failed << SqliteTrouble::DiskFull << false
                                   << QStringLiteral("磁盘已满");
        QTest::newRow("ulimit -f") << Fixture::FileSizeLimit << State::ReadOnly << SqliteTrouble::FileSizeLimit << false
                                   << QStringLiteral("文件超出了系统允许的大小");
        QTest::newRow("truncated") << Fixture::Truncated << State::Recreated << SqliteTrouble::Damaged << true
                                   << QStringLiteral("已损坏");
        QTest::newRow("not a database") << Fixture::NotADatabase << State::Recreated << SqliteTrouble::Damaged << true
                                        << QStringLiteral("已损坏");
        QTest::newRow("damaged pages, check due") << Fixture::DamagedPagesCheckDue << State::Recreated
                                                  << SqliteTrouble::Damaged << true << QStringLiteral("已损坏");
        QTest::newRow("damaged pages, unclean end") << Fixture::DamagedPagesAfterUncleanEnd << State::Recreated
                                                    << SqliteTrouble::Damaged << true << QStringLiteral("已损坏");
        // Between checks a start reads only the header and the schema.
        QTest::newRow("damaged pages, checked today")
            << Fixture::DamagedPagesCheckedToday << State::Opened << SqliteTrouble::None << false << QString();
        QTest::newRow("too new") << Fixture::TooNew << State::TooNew << SqliteTrouble::None << false
                                 << QStringLiteral("较新版本");
    }
    // The order is: good file, one trouble, the bytes before, open(), then the bytes after and the
    // set-aside list while the trouble still holds. Only after that are the troubles removed, so
    // every check sees what open() alone did.
    void troubleIsToldAsWhatItIs()
    {
        QFETCH(Fixture, fixture);
        QFETCH(LearnerDbStatus::State, state);
        QFETCH(SqliteTrouble, trouble);
        QFETCH(bool, setAside);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("orvalen"));
        const QString file = learnerFile(folder);
        makeGoodFile(folder);
        // QVERIFY inside makeGoodFile returns only from that helper, so its failure is caught
        // here.
        if (QTest::currentTestFailed())
            return;

        LearnerDb db(folder);
        // A short busy timeout makes the Locked row give up on the held lock quickly instead of
        // waiting.
        db.setBusyTimeout(50);
        std::unique_ptr<OtherProgram> other;
        std::unique_ptr<FileSizeLimit> limit;
        std::unique_ptr<FullDisk> full;
        // Defaults to doing nothing, so it can be called after every row.
        std::function<void()> undo = [] {};
        switch (fixture) {
        case Fixture::Locked:
            other = std::make_unique<OtherProgram>(file);
            break;
        case Fixture::ReadOnlyFile:
        case Fixture::ReadOnlyFolder: {
            const QString target = fixture == Fixture::ReadOnlyFile ? file : folder;
            if (makeImmutable(target, true))
                undo = [target] { makeImmutable(target, false); };
            else // this file system has no immutable flag: the check is told so
                db.setWritableCheck([target](const QString &path) { return path != target; });
            break;
        }
        // The file is replaced by one made through a plain connection: WAL, a foreign table and
        // 400 rows, but no user_version. Opening it therefore has to migrate, which means writing.
        // FullDisk is armed only after that connection is removed, so the setup itself can still
        // grow the file.
        case Fixture::FullDisk: {
            // A file from before any migration, so that opening it must write.
            QFile::remove(file);
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            old.setDatabaseName(file);
            QVERIFY(old.open());
            QSqlQuery q(old);
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE kept (x)")));
            for (int i = 0; i < 400; ++i)
                QVERIFY(q.exec(QStringLiteral("INSERT INTO kept VALUES (%1)").arg(i)));
            q.finish();
            old.close();
            old = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("old"));
            full = std::make_unique<FullDisk>();
            break;
        }
        case Fixture::FileSizeLimit:
            // Files this process writes may not grow past 30 KiB. The row expects ReadOnly with
            // the FileSizeLimit trouble.
            limit = std::make_unique<FileSizeLimit>(30 * 1024);
            break;
        case Fixture::Truncated:
            // Keeps only the first half of the file's bytes.
            writeAll(file, readAll(file).left(int(QFileInfo(file).size() / 2)));
            break;
        case Fixture::NotADatabase:
            writeAll(
                file,
                QByteArray("這不是資料庫 — just some text that is long enough to look like a file\n").repeated(40));
            break;
        case Fixture::DamagedPagesCheckDue:
            // A check stamp long past makes a full check due, so open() reads the damaged blocks.
            forgetLastCheck(folder, QStringLiteral("2020-01-01T00:00:00Z"));
            damagePages(file);
            break;
        case Fixture::DamagedPagesAfterUncleanEnd:
            damagePages(file);
            // An empty write-ahead log beside the file marks an unclean end.
            writeAll(file + QStringLiteral("-wal"), {}); // what a killed program leaves
            break;
        case Fixture::DamagedPagesCheckedToday:
            // With today's stamp left in place, open() reads only the header and schema, so the
            // damage goes unseen and the row expects Opened.
            damagePages(file);
            break;
        case Fixture::TooNew: {
            // A separate LearnerDb raises user_version one past the latest. It is closed at the
            // end of this block, before db.open().
            LearnerDb newer(folder);
            QVERIFY(newer.open().usable());
            QSqlQuery q(newer.database());
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(latestLearnerVersion() + 1)));
            break;
        }
        }
        if (QTest::currentTestFailed())
            return;
        // Read after the trouble is set up, so the before/after compare measures open() alone.
        const QByteArray before = readAll(file);

        const LearnerDbStatus status = db.open();
        const QByteArray after = readAll(file);
        const QStringList asides = setAsideFiles(folder);
        // The troubles are removed only after the bytes and set-aside list were read. The size
        // limit and the full disk go first so the reads and writes that follow are not limited;
        // undo makes the target writable again.
        limit.reset();
        full.reset();
        other.reset();
        undo();

        // The message is printed on failure so the wrong state shows why.
        QVERIFY2(status.state == state, qPrintable(status.message));
        QCOMPARE(status.trouble, trouble);
        if (told.isEmpty())
            QVERIFY2(status.message.isEmpty(), qPrintable(status.message));
        else
            QVERIFY2(status.message.contains(told), qPrintable(status.message));
        // A damaged file is moved aside unchanged, once, and a fresh writable database with an
        // empty log takes its place.
        if (setAside) {
            QCOMPARE(asides.size(), 1);
            QCOMPARE(readAll(QDir(folder).filePath(asides.first())), before);
            QVERIFY(db.isOpen() && !db.isReadOnly());
            QCOMPARE(logRows(db), 0);
        } else {
            QVERIFY2(asides.isEmpty(), qPrintable(asides.join(u' ')));
            QCOMPARE(after, before);
        }
        // Holds for every row: the database is open exactly when the status says it is usable.
        QCOMPARE(db.isOpen(), status.usable());
        // A read-only open still shows all 1500 rows, and a write through it fails.
        if (state == LearnerDbStatus::State::ReadOnly) {
            // Read as it stands, never written.
            QVERIFY(db.isReadOnly());
            QCOMPARE(logRows(db), kGoodFileRows);
            QSqlQuery q(db.database());
            QVERIFY(!q.exec(QStringLiteral("INSERT INTO key_bindings VALUES ('play', 'Space')")));
        }
        // This is reached by the Locked and FullDisk rows. FullDisk skips the row count because
        // its file was replaced by one without practice rows.
        if (!status.usable() && state != LearnerDbStatus::State::TooNew) {
            // Once the trouble is gone, everything is still there.
            db.close();
            LearnerDb again(folder);
            QVERIFY(again.open().usable());
            if (fixture != Fixture::FullDisk)
                QCOMPARE(logRows(again), kGoodFileRows);
        }
    }

    // Of the four files, the first two name sentences still known and are expected back. The
    // imported course's take and the file that is not a take's name are not expected. The row-key
    // callback maps course 900 row 12 to sentence 112 and gives sentence 0 for any other row.
    void takesOnDiskAreListedAgainAfterSetAside()
    {
        QTemporaryDir dir;
        const QString takes = dir.filePath(QStringLiteral("takes"));
        QDir().mkpath(takes);
        TakeAudio second;
        second.sampleRate = 16000;
        // 16000 samples at 16000 Hz make one second, which is the 1000 ms checked below.
        second.samples.assign(16000, 100); // one second
        QString error;
        // By id; by the row of an earlier version; an imported course's row,
        // whose course went with the damaged file; not a take's name.
        for (const char *name : {"900-s41-20261213-071502-123.flac", "900-12-20261213-071610-004-2.flac",
                                 "import_7-3-20261213-071610-004.flac", "notes-from-the-teacher.flac"})
            QVERIFY2(writeTakeFile(QDir(takes).filePath(QLatin1String(name)), second, &error), qPrintable(error));
        // A file that is not a database, so open() sets it aside and builds a fresh one.
        writeAll(learnerFile(dir.path()), QByteArray("garbage ").repeated(100));

        LearnerDb db(dir.path());
        db.setRowKeys([](const QString &material, int row) -> std::optional<SentenceKey> {
            if (material == QLatin1String("900") && row == 12)
                return SentenceKey{material, 112};
            return SentenceKey{material, 0};
        });
        const LearnerDbStatus status = db.open();
        QCOMPARE(status.state, LearnerDbStatus::State::Recreated);
        QCOMPARE(status.takesRelisted, 2);
        QVERIFY2(status.message.contains(QStringLiteral("2 段录音已重新列出")), qPrintable(status.message));
        QVERIFY2(status.message.contains(
                     QStringLiteral("练习历史、自编的练习步骤、按键设定、各教材的设置和导入的教材没能带过来")),
                 qPrintable(status.message));
        {
            TakeStore store(db.database(), takes);
            const QList<TakeInfo> byId = store.takes(SentenceKey{QStringLiteral("900"), 41});
            QCOMPARE(byId.size(), 1);
            QCOMPARE(byId.first().lengthMs, 1000);
            // The creation time comes from the name, down to the millisecond field 123, and is
            // compared in UTC.
            QCOMPARE(byId.first().created, QDateTime(QDate(2026, 12, 13), QTime(7, 15, 2, 123)).toUTC());
            QCOMPARE(store.takes(SentenceKey{QStringLiteral("900"), 112}).size(), 1);
        }

        // Opened again, nothing is listed twice.
        db.close();
        // Reopening gives Opened, not Recreated, and the take for sentence 41 is still listed
        // once, not twice.
        LearnerDb again(dir.path());
        QCOMPARE(again.open().state, LearnerDbStatus::State::Opened);
        QCOMPARE(TakeStore(again.database(), takes).takes(SentenceKey{QStringLiteral("900"), 41}).size(), 1);
    }

    // A file at the latest version that lacks the takes table gets it back on open. Adding a take
    // then works, and the single log row from makeGoodFile is still there.
    void aMissingTableIsMadeAgain()
    {
        QTemporaryDir dir;
        makeGoodFile(dir.path(), 1);
        {
            LearnerDb db(dir.path());
            QVERIFY(db.open().usable());
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral("DROP TABLE takes")));
        }
        LearnerDb db(dir.path());
        QCOMPARE(db.open().state, LearnerDbStatus::State::Opened);
        QVERIFY(tables(db).contains(QStringLiteral("takes")));
        QString error;
        TakeStore store(db.database(), dir.filePath(QStringLiteral("takes")));
        QVERIFY2(store.add(SentenceKey{QStringLiteral("900"), 4}, 4, dir.filePath(QStringLiteral("takes/a.flac")), 900,
                           QDateTime::currentDateTime(), &error),
                 qPrintable(error));
        QCOMPARE(logRows(db), 1);
    }

    void filesAreTheLearnersAlone()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data/orvalen"));
        // Under umask 022 new files would default to 0644 and folders to 0755. So 0700 and 0600
        // show that the modes are set outright.
        const mode_t umaskBefore = ::umask(022);
        {
            LearnerDb db(folder);
            QVERIFY(db.open().usable());
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO key_bindings VALUES ('play', 'Space')")));
            QCOMPARE(modeOf(folder), mode_t(0700));
            // Checked while the connection is open, when the -wal and -shm files sit beside the
            // database.
            for (const char *suffix : {"", "-wal", "-shm"})
                QCOMPARE(modeOf(learnerFile(folder) + QLatin1String(suffix)), mode_t(0600));
        }
        ::umask(umaskBefore);
        // A file and folder an older version left open to all are closed.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        // Loosened modes on an existing folder and file must be tightened again by the next
        // open().
        QVERIFY(::chmod(QFile::encodeName(learnerFile(folder)).constData(), 0644) == 0);
        LearnerDb db(folder);
        QVERIFY(db.open().usable());
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(learnerFile(folder)), mode_t(0600));
    }

    void sqliteVerdictsAreSorted_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("systemErrno");
        QTest::addColumn<SqliteTrouble>("trouble");
        QTest::newRow("corrupt") << SQLITE_CORRUPT << 0 << SqliteTrouble::Damaged;
        QTest::newRow("not a database") << SQLITE_NOTADB << 0 << SqliteTrouble::Damaged;
        QTest::newRow("busy") << SQLITE_BUSY << 0 << SqliteTrouble::Locked;
        QTest::newRow("read-only") << SQLITE_READONLY << 0 << SqliteTrouble::ReadOnly;
        QTest::newRow("full") << SQLITE_FULL << 0 << SqliteTrouble::DiskFull;
        // The same SQLite code gives different troubles depending on errno: EFBIG is the size
        // limit, while ENOSPC below is a full disk.
        QTest::newRow("write past the size limit") << SQLITE_IOERR_WRITE << EFBIG << SqliteTrouble::FileSizeLimit;
        QTest::newRow("shared memory past the limit") << SQLITE_IOERR_SHMSIZE << EFBIG << SqliteTrouble::FileSizeLimit;
        QTest::newRow("write on a full disk") << SQLITE_IOERR_WRITE << ENOSPC << SqliteTrouble::DiskFull;
        QTest::newRow("companion in a closed folder") << SQLITE_CANTOPEN << EACCES << SqliteTrouble::ReadOnly;
        QTest::newRow("read error") << SQLITE_IOERR_READ << EIO << SqliteTrouble::Unreadable;
    }
    void sqliteVerdictsAreSorted()
    {
        QFETCH(int, code);
        QFETCH(int, systemErrno);
        QFETCH(SqliteTrouble, trouble);
        QCOMPARE(classifySqliteError(code, systemErrno), trouble);
    }

    // Two damaged files, of different lengths, set aside one straight after the other must get
    // distinct names, and both files must remain.
    void twoDamagedFilesInAMinuteKeepBoth()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("learner.db"));
        QStringList asides;
        for (int i = 0; i < 2; ++i) {
            writeAll(file, QByteArray("garbage ").repeated(100 + i));
            LearnerDb db(dir.path());
            asides << db.open().setAside;
        }
        QVERIFY(asides[0] != asides[1]);
        QVERIFY(QFile::exists(asides[0]) && QFile::exists(asides[1]));
    }

    // A newer file is neither opened nor written. The folder holds only learner.db afterwards,
    // with no set-aside, -wal or -shm file.
    void leavesANewerFileAlone()
    {
        QTemporaryDir dir;
        {
            LearnerDb db(dir.path());
            db.open();
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(latestLearnerVersion() + 1)));
        }
        const QString file = dir.filePath(QStringLiteral("learner.db"));
        const QByteArray before = readAll(file);
        LearnerDb db(dir.path());
        const LearnerDbStatus s = db.open();
        QCOMPARE(s.state, LearnerDbStatus::State::TooNew);
        QVERIFY(!s.usable());
        QVERIFY(!db.isOpen());
        QVERIFY(!s.message.isEmpty());
        QCOMPARE(readAll(file), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("learner.db")});
    }

    // Versions must run 1, 2, 3 and so on in list order. A gap or a swap fails at the first
    // mismatch.
    void migrationsAreNumberedWithoutHoles()
    {
        int expected = 1;
        for (const LearnerMigration &m : learnerMigrations())
            QCOMPARE(m.version, expected++);
    }

    // Semicolons inside single or double quotes do not split a statement. Surrounding whitespace
    // is trimmed, and empty statements are dropped.
    void splitsStatements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("two") << "CREATE TABLE a (x);\n CREATE TABLE b (y);"
                             << QStringList{"CREATE TABLE a (x)", "CREATE TABLE b (y)"};
        QTest::newRow("quoted ;") << "INSERT INTO a VALUES ('x;y'); SELECT \"a;b\""
                                  << QStringList{"INSERT INTO a VALUES ('x;y')", "SELECT \"a;b\""};
        QTest::newRow("empty ones") << ";; ;\n" << QStringList{};
    }
    void splitsStatements()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, statements);
        QCOMPARE(splitSqlStatements(sql), statements);
    }
};

QTEST_GUILESS_MAIN(TestLearnerDb)
#include "tst_learnerdb.moc"
