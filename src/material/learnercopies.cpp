#include "material/learnercopies.h"

#include "material/coursedb.h"
#include "material/materialschema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace orvalen {

Q_LOGGING_CATEGORY(lcLearnerCopies, "orvalen.learnercopies", QtInfoMsg)

namespace {

const QString kDatabase = schema::kDatabaseFile.toString();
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
    return f.open(QIODevice::WriteOnly) && f.write(sum.toLatin1() + '\n') > 0 && f.commit();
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
    // The installed file is read-only; the learner's copy is written to.
    QFile::setPermissions(part, QFile::permissions(part) | QFile::WriteOwner | QFile::ReadOwner);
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
    const QString aside = path + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return QFile::rename(path, aside) ? aside : QString();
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
    if (!writeCourseDatabase(learnerCopy, merged, *courses, error) || !replaceFile(merged, learnerCopy, error)) {
        QFile::remove(merged);
        return false;
    }
    return true;
}

LearnerCopies prepareLearnerCopies(const QString &programFolder, const QString &userFolder)
{
    return prepareLearnerCopies(programFolder, userFolder, folderIsWritable(programFolder));
}

LearnerCopies prepareLearnerCopies(const QString &programFolder, const QString &userFolder,
                                   bool programFolderWritable)
{
    const QDir program(programFolder);
    const QString installed = program.filePath(kDatabase);
    if (programFolderWritable || userFolder.isEmpty() || !QFile::exists(installed))
        return {programFolder, {}};

    LearnerCopies result{programFolder, {}};
    const QDir user(userFolder);
    QString error;
    if (!user.mkpath(QStringLiteral("."))) {
        qCWarning(lcLearnerCopies) << "cannot make the per-user folder" << userFolder;
        return result;
    }
    const QString copy = user.filePath(kDatabase);
    const QString stampFile = user.filePath(kInstalledStamp);
    const QString installedSum = checksum(installed);

    bool ready = false;
    bool stamp = true;
    if (!QFile::exists(copy)) {
        ready = copyInto(installed, copy, &error);
    } else if (installedSum.isEmpty() || readStamp(stampFile) == installedSum) {
        ready = true;
    } else if (mergeNewerDatabase(installed, copy, &error)) {
        qCInfo(lcLearnerCopies) << "took the courses of" << installed << "into" << copy;
        ready = true;
    } else if (QString why; readCourses(copy, &why)) {
        // The copy is sound but the merge failed (a full disk): work on the
        // copy as it is and try again at the next start.
        qCWarning(lcLearnerCopies) << "cannot take the newer courses:" << error;
        ready = true;
        stamp = false;
    } else {
        // A copy that cannot be read is kept under another name; the learner
        // starts again from the installed database.
        qCWarning(lcLearnerCopies) << error;
        const QString aside = setAside(copy);
        if (!aside.isEmpty()) {
            result.notice = QStringLiteral("句库文件已损坏，已另存为 %1。生句本将从空白开始。")
                                .arg(QDir::toNativeSeparators(aside));
            ready = copyInto(installed, copy, &error);
        }
    }
    if (!ready) {
        qCWarning(lcLearnerCopies) << "working on the program folder:" << error;
        return result;
    }
    if (stamp && !writeStamp(stampFile, installedSum))
        qCWarning(lcLearnerCopies) << "cannot write" << stampFile;

    const QString recording = user.filePath(kRecording);
    if (!QFile::exists(recording) && QFile::exists(program.filePath(kRecording)) &&
        !copyInto(program.filePath(kRecording), recording, &error))
        qCWarning(lcLearnerCopies) << error;
    result.folder = userFolder;
    return result;
}

} // namespace orvalen
