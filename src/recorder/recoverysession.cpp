// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/recoverysession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>

namespace orvalen {

namespace {

// The state file's name; load reads it, store replaces it, and holdsSound leaves it out when
// deciding whether a folder holds sound.
const QString kStateName = QStringLiteral("session.json");
const QString kLockName = QStringLiteral("owner.lock");

// Returns the lock only when it can be taken at once, else nullptr; the folder stays claimed until
// the returned object is destroyed or unlocked.
std::unique_ptr<QLockFile> tryOwn(const QString &folder)
{
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(kLockName));
    // A session lives as long as the program runs: the lock is stale only
    // when its owner is gone, never because it is old.
    lock->setStaleLockTime(0);
    // A timeout of 0 makes this one attempt, so a folder held by a live program is refused at once
    // rather than waited on.
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// Whether a folder holds anything recorded: a file with bytes besides the
// state and the lock.
bool holdsSound(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    return std::any_of(files.begin(), files.end(), [](const QFileInfo &f) {
        // A zero-byte file counts as nothing recorded, so a take file that was opened but never
        // filled lets the folder be removed; names beginning with the lock's name are skipped
        // along with the lock.
        return f.size() > 0 && f.fileName() != kStateName && !f.fileName().startsWith(kLockName);
    });
}

} // namespace

RecoverySession::RecoverySession(QString folder, std::unique_ptr<QLockFile> lock)
    : m_folder(std::move(folder)), m_lock(std::move(lock))
{
    // Continue numbering after files an earlier owner left.
    const QStringList names = QDir(m_folder).entryList(QDir::Files);
    // Only names with a dash before the first dot count: "part-12.wav" gives 12, so the next
    // newFile is part-13; "session.json" and "owner.lock" have no dash, and a non-numeric middle
    // gives 0, which never raises the counter.
    for (const QString &n : names) {
        const int dash = n.indexOf(QLatin1Char('-'));
        const int dot = n.indexOf(QLatin1Char('.'));
        if (dash > 0 && dot > dash)
            m_counter = std::max(m_counter, n.mid(dash + 1, dot - dash - 1).toInt());
    }
}

RecoverySession::~RecoverySession() = default;

std::unique_ptr<RecoverySession> RecoverySession::create(const QString &root, QString *error)
{
    QDir dir(root);
    // The time to the millisecond plus the process id keep two programs, or two takes in one
    // program, from picking the same folder; the "take-" prefix is what orphaned looks for.
    const QString name = QStringLiteral("take-%1-%2")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")))
                             .arg(QCoreApplication::applicationPid());
    // mkpath also succeeds when the folder already exists, so it is the lock attempt below that
    // keeps a second owner out.
    if (!dir.mkpath(name)) {
        *error = QStringLiteral("无法建立录音临时文件夹“%1”").arg(QDir::toNativeSeparators(dir.filePath(name)));
        return nullptr;
    }
    const QString folder = dir.filePath(name);
    auto lock = tryOwn(folder);
    if (!lock) {
        *error = QStringLiteral("录音临时文件夹已被占用");
        return nullptr;
    }
    return std::unique_ptr<RecoverySession>(new RecoverySession(folder, std::move(lock)));
}

std::unique_ptr<RecoverySession> RecoverySession::adopt(const QString &folder, QString *error)
{
    auto lock = tryOwn(folder);
    if (!lock) {
        *error = QStringLiteral("这段录音正被另一个程序使用");
        return nullptr;
    }
    // A folder without a readable state is still adopted, with state left at its defaults, so the
    // caller has to check it.
    auto s = std::unique_ptr<RecoverySession>(new RecoverySession(folder, std::move(lock)));
    if (auto st = load(folder))
        s->state = *st;
    return s;
}

QStringList RecoverySession::orphaned(const QString &root, QStringList *setAside)
{
    struct Found {
        QString folder;
        QDateTime updated;
    };
    QList<Found> found;
    const QDir dir(root);
    const QStringList subs = dir.entryList({QStringLiteral("take-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &sub : subs) {
        const QString folder = dir.filePath(sub);
        // Each folder is locked only while it is examined; for a listed folder the lock is dropped
        // at the end of the iteration, so adopt must take it again and fails if another program
        // got it first.
        auto lock = tryOwn(folder);
        if (!lock)
            continue; // a live program holds it
        const auto st = load(folder);
        if (!st) {
            // The lock is let go first, so the lock file is not held open while the folder is
            // removed or renamed.
            lock.reset();
            if (!holdsSound(folder)) {
                QDir(folder).removeRecursively();
                continue;
            }
            // Without its state the take cannot be rebuilt, yet it is the
            // learner's voice: it stays on disk, where the learner is told.
            const QString aside = dir.filePath(QStringLiteral("unrecovered-") + sub);
            // The "unrecovered-" name no longer matches "take-*", so the folder is not offered
            // again; if the rename fails, the folder's current path is reported instead.
            const bool moved = QDir().rename(folder, aside);
            if (setAside)
                *setAside << QDir::toNativeSeparators(moved ? aside : folder);
            continue;
        }
        found.append({folder, st->updated});
    }
    // Newest first by the time of the last store, so a take stored at 10:05 comes before one
    // stored at 09:40.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.updated > b.updated; });
    QStringList out;
    for (const Found &f : found)
        out << f.folder;
    return out;
}

std::optional<TakeState> RecoverySession::load(const QString &folder)
{
    QFile f(QDir(folder).filePath(kStateName));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // JSON that cannot be parsed gives an empty object, whose missing version reads as 0, so it is
    // rejected like a wrong version.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (o.value(QStringLiteral("version")).toInt() != 1)
        return std::nullopt;
    TakeState s;
    s.target = o.value(QStringLiteral("target")).toString();
    s.basePath = o.value(QStringLiteral("base")).toString();
    s.sampleRate = o.value(QStringLiteral("sampleRate")).toInt();
    s.channels = o.value(QStringLiteral("channels")).toInt();
    s.format = o.value(QStringLiteral("format")).toInt();
    s.takePath = o.value(QStringLiteral("take")).toString();
    // JSON numbers are doubles, so the frame index goes through double here and in store, which is
    // exact up to 2^53 frames.
    s.insertFrame = static_cast<std::int64_t>(o.value(QStringLiteral("insertFrame")).toDouble());
    s.updated = QDateTime::fromString(o.value(QStringLiteral("updated")).toString(), Qt::ISODateWithMs);
    // The format and the updated time are not checked; a bad time string leaves updated invalid.
    if (s.sampleRate <= 0 || s.channels <= 0 || s.insertFrame < 0)
        return std::nullopt;
    return s;
}

QString RecoverySession::newFile(const QString &suffix)
{
    // Pre-increment, so in an empty folder the first name is "part-1.<suffix>", and no name
    // repeats within one session.
    return QDir(m_folder).filePath(QStringLiteral("part-%1.%2").arg(++m_counter).arg(suffix));
}

bool RecoverySession::store(QString *error)
{
    // Set before writing, so it is the time orphaned sorts by after a crash.
    state.updated = QDateTime::currentDateTime();
    QJsonObject o{
        {QStringLiteral("version"), 1},
        {QStringLiteral("target"), state.target},
        {QStringLiteral("base"), state.basePath},
        {QStringLiteral("sampleRate"), state.sampleRate},
        {QStringLiteral("channels"), state.channels},
        {QStringLiteral("format"), state.format},
        {QStringLiteral("take"), state.takePath},
        {QStringLiteral("insertFrame"), static_cast<double>(state.insertFrame)},
        {QStringLiteral("updated"), state.updated.toString(Qt::ISODateWithMs)},
    };
    // QSaveFile writes beside session.json and renames over it on commit, so a crash while writing
    // leaves the previous state whole.
    QSaveFile f(QDir(m_folder).filePath(kStateName));
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit()) {
        *error = QStringLiteral("无法写入录音临时文件（%1）").arg(f.errorString());
        return false;
    }
    return true;
}

void RecoverySession::discard()
{
    // Released before the folder is removed so the lock file goes with the rest; afterwards the
    // object owns nothing and its destructor has no lock to release.
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
    QDir(m_folder).removeRecursively();
}

} // namespace orvalen
