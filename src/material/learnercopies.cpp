// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "material/learnercopies.h"

#include "app/privatefiles.h"
#include "app/sqlitetrouble.h"
#include "material/coursedb.h"
#include "material/materialschema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <atomic>

#include <filesystem>
#include <system_error>

namespace orvalen {

Q_LOGGING_CATEGORY(lcLearnerCopies, "orvalen.learnercopies", QtInfoMsg)

namespace {

const QString kDatabase = kMaterialDatabaseFile.toString();
const QString kRecording = QStringLiteral("Recorder.wav");
// Beside the learner's copy: the checksum of the installed database it was
// last made from, so a different one (an upgrade) is noticed.
const QString kInstalledStamp = QStringLiteral("cEnglish.mdb.installed");

QString checksum(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QString readStamp(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll().trimmed());
}

bool writeStamp(const QString &path, const QString &sum)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
           && f.write(sum.toLatin1() + '\n') > 0 && f.commit();
}

// Replaces `to` by `from` in one step, as far as the file system allows.
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    if (ec && error)
        *error = QStringLiteral("%1: %2").arg(to, QString::fromLocal8Bit(ec.message()));
    return !ec;
}

// Copies through a temporary name, so a half-written copy never takes the
// place of the learner's file.
bool copyInto(const QString &from, const QString &to, QString *error)
{
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part)) {
        *error = QStringLiteral("%1: cannot copy to %2").arg(from, part);
        return false;
    }
    // The installed file is read-only and readable by all; the learner's
    // copy is written to, and only by the learner.
    makePrivateFile(part);
    if (!replaceFile(part, to, error)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

// Moves a learner's file that cannot be used out of the way, under a dated
// name beside it, so nothing of it is lost.
QString setAside(const QString &path)
{
    const QString aside =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return QFile::rename(path, aside) ? aside : QString();
}

// A connection of its own to one file, removed with the last handle.
class Probe {
public:
    explicit Probe(const QString &file, const QString &options)
        : m_name(QStringLiteral("orvalen-copy-probe-%1").arg(++serial))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(options);
        db.open();
    }
    ~Probe() { QSqlDatabase::removeDatabase(m_name); }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    static inline std::atomic<quint64> serial{0};
    QString m_name;
};

const QStringList kMaterials = {QStringLiteral("900"), QStringLiteral("365")};

// Whether the learner's copy is fit to use: SQLite's check of every page
// (the file is small) and the courses' tables. Only damage counts: a locked
// or unreadable copy is used as it is and its trouble told where it is read.
bool copyIsDamaged(const QString &copy, QString *why)
{
    Probe probe(copy, QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
    QSqlDatabase db = probe.db();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) {
        *why = q.lastError().text();
        return sqliteTroubleOf(db, q.lastError()) == SqliteTrouble::Damaged;
    }
    if (q.value(0).toString() != QLatin1String("ok")) {
        *why = q.value(0).toString();
        return true;
    }
    for (const QString &code : kMaterials) {
        const QString table = *materialTableName(code);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table))) {
            *why = q.lastError().text();
            const SqliteTrouble trouble = sqliteTroubleOf(db, q.lastError());
            return trouble == SqliteTrouble::Damaged || trouble == SqliteTrouble::Other;
        }
    }
    return false;
}

// The notebook marks that can still be read from a damaged copy, table by
// table, written into the fresh one. Returns how many rows took a mark.
int carryMarks(const QString &damaged, const QString &fresh)
{
    QStringList marked[2];
    {
        Probe from(damaged, QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(from.db());
        for (int i = 0; i < 2; ++i)
            if (q.exec(QStringLiteral("SELECT chinese FROM %1 WHERE isreaded <> 0")
                           .arg(*materialTableName(kMaterials[i]))))
                while (q.next())
                    marked[i] << q.value(0).toString();
    }
    if (marked[0].isEmpty() && marked[1].isEmpty())
        return 0;
    Probe to(fresh, QString());
    QSqlDatabase db = to.db();
    if (!db.transaction())
        return 0;
    int count = 0;
    QSqlQuery update(db);
    for (int i = 0; i < 2; ++i) {
        const QString table = *materialTableName(kMaterials[i]);
        // One row per Chinese text takes the mark, as the upgrade merge does.
        update.prepare(QStringLiteral("UPDATE %1 SET isreaded = 1 WHERE rowid = "
                                      "(SELECT min(rowid) FROM %1 WHERE chinese = ?)")
                           .arg(table));
        for (const QString &chinese : std::as_const(marked[i])) {
            update.addBindValue(chinese);
            if (update.exec())
                count += update.numRowsAffected();
        }
    }
    if (!db.commit()) {
        db.rollback();
        return 0;
    }
    return count;
}

} // namespace

bool folderIsWritable(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".orvalen-write-test-XXXXXX")));
    return probe.open();
}

bool mergeNewerDatabase(const QString &installed, const QString &learnerCopy, QString *error)
{
    // The learner's copy must be readable, or its notebook would be lost.
    if (!readCourses(learnerCopy, error))
        return false;
    const std::optional<Courses> courses = readCourses(installed, error);
    if (!courses)
        return false;
    // The learner's records of before the sentence ids name rows of this
    // copy; it is kept until they are placed.
    if (!keepEditionBeforeIds(learnerCopy, error))
        return false;
    const QString merged = learnerCopy + QStringLiteral(".merge");
    QFile::remove(merged);
    if (!writeCourseDatabase(learnerCopy, merged, *courses, error) || !makePrivateFile(merged)
        || !replaceFile(merged, learnerCopy, error)) {
        QFile::remove(merged);
        return false;
    }
    return true;
}

LearnerCopies prepareLearnerCopies(const QString &programFolder, const QString &userFolder)
{
    return prepareLearnerCopies(programFolder, userFolder, folderIsWritable(programFolder));
}

LearnerCopies prepareLearnerCopies(const QString &programFolder, const QString &userFolder, bool programFolderWritable)
{
    const QDir program(programFolder);
    const QString installed = program.filePath(kDatabase);
    if (programFolderWritable || userFolder.isEmpty() || !QFile::exists(installed))
        return {programFolder, {}};

    LearnerCopies result{programFolder, {}};
    const QDir user(userFolder);
    QString error;
    if (!makePrivateFolder(userFolder)) {
        qCWarning(lcLearnerCopies) << "cannot make the per-user folder" << userFolder;
        return result;
    }
    const QString copy = user.filePath(kDatabase);
    const QString stampFile = user.filePath(kInstalledStamp);
    const QString installedSum = checksum(installed);

    bool ready = false;
    bool stamp = true;
    // A damaged copy is set aside and copied afresh, with what marks can
    // still be read from it; the learner is told which.
    const auto replaceDamaged = [&](const QString &damage) {
        qCWarning(lcLearnerCopies) << copy << "is damaged:" << damage;
        const QString aside = setAside(copy);
        if (aside.isEmpty() || !copyInto(installed, copy, &error))
            return false;
        const int kept = carryMarks(aside, copy);
        result.notice =
            kept > 0
                ? QStringLiteral("句库文件已损坏，已另存为 %1。生句本中还能读出的 %2 句标记已保留，其余从空白开始。")
                      .arg(QDir::toNativeSeparators(aside))
                      .arg(kept)
                : QStringLiteral("句库文件已损坏，已另存为 %1。生句本中的标记读不出来，生句本将从空白开始。")
                      .arg(QDir::toNativeSeparators(aside));
        return true;
    };
    QString damage;
    if (!QFile::exists(copy)) {
        ready = copyInto(installed, copy, &error);
    } else if (copyIsDamaged(copy, &damage)) {
        ready = replaceDamaged(damage);
    } else if (installedSum.isEmpty() || readStamp(stampFile) == installedSum) {
        ready = true;
    } else if (mergeNewerDatabase(installed, copy, &error)) {
        qCInfo(lcLearnerCopies) << "took the courses of" << installed << "into" << copy;
        ready = true;
    } else {
        // The copy is sound but the merge failed (a full disk, a lock): work
        // on the copy as it is and try again at the next start.
        qCWarning(lcLearnerCopies) << "cannot take the newer courses:" << error;
        ready = true;
        stamp = false;
    }
    if (!ready) {
        qCWarning(lcLearnerCopies) << "working on the program folder:" << error;
        return result;
    }
    if (stamp && !writeStamp(stampFile, installedSum))
        qCWarning(lcLearnerCopies) << "cannot write" << stampFile;

    const QString recording = user.filePath(kRecording);
    if (!QFile::exists(recording) && QFile::exists(program.filePath(kRecording))
        && !copyInto(program.filePath(kRecording), recording, &error))
        qCWarning(lcLearnerCopies) << error;
    // Copies made by an older version were readable by all.
    for (const QString &file : {copy, recording, stampFile})
        if (QFile::exists(file))
            makePrivateFile(file);
    result.folder = userFolder;
    return result;
}

} // namespace orvalen
