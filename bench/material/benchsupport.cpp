// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "benchsupport.h"

#include "material/materialschema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace orvalen::bench {

namespace {

// A connection of the benchmark's own, removed when it goes out of scope.
class Raw {
public:
    // Each instance registers a QSQLITE connection under a name made unique by a static counter
    // ("bench-raw-1", "bench-raw-2" and so on), so a new one never reuses a registered name. The
    // result of open is not checked: queries on a closed connection fail, and the callers then
    // return 0, an empty pair or false.
    explicit Raw(const QString &path)
    {
        static int serial = 0;
        m_name = QStringLiteral("bench-raw-%1").arg(++serial);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.open();
    }
    // The handle is closed and replaced by an empty one before removeDatabase, since Qt warns when
    // a connection is removed while a handle still refers to it. Callers declare their QSqlQuery
    // after the Raw, so the query is destroyed first.
    ~Raw()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace

// The program folder is the temporary directory, and dbPath resolves cEnglish.mdb inside it.
BenchFolder::BenchFolder()
{
    app.AppTitle = QStringLiteral("Orvalen bench");
    app.AppDir = appDirFromFolder(QDir::toNativeSeparators(m_tmp.path()), nativeSeparator());
}

// The old copy is removed first, because QFile::copy does not overwrite. The copy is made
// owner-writable, so a read-only source can still be marked. isreaded is then set to 1 on rowids
// divisible by 5 and to 0 on the rest, in both tables.
bool BenchFolder::copyCourse(const QString &source)
{
    if (source.isEmpty() || !QFileInfo::exists(source))
        return false;
    QFile::remove(dbPath());
    if (!QFile::copy(source, dbPath()))
        return false;
    QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner);
    Raw raw(dbPath());
    QSqlQuery q(raw.db());
    for (const char *table : {"en365", "en900"})
        q.exec(QStringLiteral("UPDATE %1 SET isreaded = (rowid % 5 = 0)").arg(QLatin1String(table)));
    return recordCount(QStringLiteral("900")) > 0;
}

// Drops and recreates the table, then inserts every record inside one transaction. Record 5, for
// example, gets sndbegin 1600 and isreaded 1.
void BenchFolder::generate(const QString &code, int records)
{
    Raw raw(dbPath());
    dropMaterialTable(raw.db(), code);
    createMaterialTable(raw.db(), code);
    QSqlQuery q(raw.db());
    q.exec(QStringLiteral("BEGIN"));
    q.prepare(QStringLiteral("INSERT INTO %1 (chinese, english, sndbegin, isreaded) "
                             "VALUES (?, ?, ?, ?)")
                  .arg(*materialTableName(code)));
    for (int i = 1; i <= records; ++i) {
        q.addBindValue(QStringLiteral("第%1句：今天天气很好，我们一起去公园散步吧。").arg(i));
        q.addBindValue(QStringLiteral("Sentence %1: the weather is fine today, let's walk in the park.").arg(i));
        q.addBindValue(i * 320);
        q.addBindValue(i % 5 == 0 ? 1 : 0);
        q.exec();
    }
    q.exec(QStringLiteral("COMMIT"));
}

// 0 when the table is missing or the query fails, which copyCourse takes to mean no usable course.
int BenchFolder::recordCount(const QString &code) const
{
    Raw raw(dbPath());
    QSqlQuery q(raw.db());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(*materialTableName(code))) || !q.next())
        return 0;
    return q.value(0).toInt();
}

// Skips n/2 records in rowid order: with 900 records the offset is 450, giving the 451st. The pair
// is empty when the query fails.
std::pair<QString, qint64> BenchFolder::middleRecord(const QString &code) const
{
    const int n = recordCount(code);
    Raw raw(dbPath());
    QSqlQuery q(raw.db());
    q.prepare(
        QStringLiteral("SELECT chinese, rowid FROM %1 ORDER BY rowid LIMIT 1 OFFSET ?").arg(*materialTableName(code)));
    q.addBindValue(n / 2);
    if (!q.exec() || !q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toLongLong()};
}

// A folder argument resolves to the cEnglish.mdb inside it. A path that does not exist gives an
// empty string, and copyCourse treats that as no course.
QString courseDatabase(int argc, char **argv)
{
    QString where = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ORVALEN_BENCH_PROGRAM_DIR);
    if (QFileInfo(where).isDir())
        where = QDir(where).filePath(QStringLiteral("cEnglish.mdb"));
    return QFileInfo::exists(where) ? where : QString();
}

// Each run is timed in nanoseconds. The median is the element at size/2 of the sorted times, the
// upper one for even counts: index 25 of 50. repeats must be at least 1.
Timing timeIt(int repeats, const std::function<void()> &op)
{
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        op();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

// Measures wall time from the process start to its exit, start-up included. Closing the write
// channel sends end of input, so sqlite3 exits after the script; -bail stops it at the first
// error. A nonzero exit or any text on stderr counts as failure.
static std::optional<double> runSqlite3(const QString &exe, const QString &script)
{
    QProcess p;
    p.setProgram(exe);
    p.setArguments({QStringLiteral("-batch"), QStringLiteral("-bail")});
    QElapsedTimer t;
    t.start();
    p.start();
    p.write(script.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!p.readAllStandardError().isEmpty())
        return std::nullopt;
    return ms;
}

// The first space-separated word of the output of sqlite3 -version.
QString sqlite3Version()
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (exe.isEmpty())
        return QStringLiteral("not installed");
    QProcess p;
    p.start(exe, {QStringLiteral("-version")});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

// Each of the 5 runs subtracts the time of a prologue-only run, so process start-up is taken out,
// and divides by repeats × operationsPerBody, clamping at 0. For example, a full run of 120 ms, an
// empty run of 20 ms, 50 repeats and 2 operations give 1 ms.
std::optional<Timing> sqlite3Floor(const QString &dbPath, const QString &body, int repeats, int operationsPerBody)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (exe.isEmpty())
        return std::nullopt;
    const QString prologue = QStringLiteral(".output /dev/null\n");
    QString script = prologue;
    for (int i = 0; i < repeats; ++i)
        script += QStringLiteral(".open \"%1\"\n").arg(dbPath) + body + QLatin1Char('\n');
    std::vector<double> per;
    for (int run = 0; run < 5; ++run) {
        const std::optional<double> empty = runSqlite3(exe, prologue);
        const std::optional<double> full = runSqlite3(exe, script);
        if (!empty || !full)
            return std::nullopt;
        per.push_back(std::max(0.0, *full - *empty) / (repeats * operationsPerBody));
    }
    std::sort(per.begin(), per.end());
    return Timing{per[per.size() / 2], per.front()};
}

void printHeader()
{
    std::printf("%-44s %8s %11s %11s %11s %7s\n", "operation", "records", "median ms", "min ms", "sqlite3 ms", "ratio");
}

// The ratio is our median over sqlite3's, printed as 0.00 when the floor's median is 0. The output
// is flushed after each row, so rows appear as each benchmark finishes.
void printRow(const QString &what, int records, const Timing &ours, const std::optional<Timing> &floor,
              const QString &note)
{
    const QByteArray name = what.toUtf8();
    if (floor)
        std::printf("%-44s %8d %11.3f %11.3f %11.3f %7.2f", name.constData(), records, ours.median, ours.min,
                    floor->median, floor->median > 0 ? ours.median / floor->median : 0.0);
    else
        std::printf("%-44s %8d %11.3f %11.3f %11s %7s", name.constData(), records, ours.median, ours.min, "n/a", "");
    if (!note.isEmpty())
        std::printf("  %s", note.toUtf8().constData());
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace orvalen::bench
