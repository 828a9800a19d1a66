// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/takefile.h"

#include "sound/soundfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace orvalen {

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("无法保存录音 %1：%2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

bool writeTakeFile(const QString &path, const TakeAudio &take, QString *error)
{
    if (take.sampleRate <= 0 || take.channels <= 0)
        return fail(error, cannotWrite(path, QStringLiteral("录音格式不对。")));
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        return fail(error, cannotWrite(path, QStringLiteral("无法建立文件夹，请检查磁盘和权限。")));
    // The temporary file only reserves a unique name in the same folder, so
    // the rename below stays on one file system.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.take-XXXXXX.") + target.suffix());
    if (!temporary.open())
        return fail(error, cannotWrite(path, temporary.errorString()));
    temporary.close();
    const QString temporaryPath = temporary.fileName();

    const int format = target.suffix().compare(QStringLiteral("wav"), Qt::CaseInsensitive) == 0
                           ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                           : SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SoundFile file;
    if (!file.openWrite(temporaryPath, {take.sampleRate, take.channels, format, 0}))
        return fail(error, cannotWrite(path, file.errorString()));
    // The temporary file removes itself as it goes out of scope.
    if (!file.writeFrames(take.samples.data(), take.frames())) {
        const QString why = file.errorString();
        file.close();
        return fail(error, cannotWrite(path, why));
    }
    if (!file.close())
        return fail(error, cannotWrite(path, file.errorString()));
    if (!temporary.rename(path))
        return fail(error, cannotWrite(path, temporary.errorString()));
    temporary.setAutoRemove(false);
    // A take is the learner's voice, for the learner's eyes only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool readTakeFile(const QString &path, TakeAudio *take, QString *error)
{
    SoundFile file;
    if (!file.openRead(path))
        return fail(error,
                    QStringLiteral("无法读取录音 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const SoundFormat &info = file.format();
    const auto cannotRead = [&](const QString &why) {
        return fail(error, QStringLiteral("无法读取录音 %1：%2").arg(QDir::toNativeSeparators(path), why));
    };
    if (info.sampleRate <= 0 || info.channels <= 0 || info.channels > 8)
        return cannotRead(QStringLiteral("录音格式不对。"));
    // The header's length is not trusted: the samples grow with what is
    // read, up to the longest take there can be.
    const std::int64_t limit = std::int64_t(kMaxTakeSeconds) * info.sampleRate;
    TakeAudio read;
    read.sampleRate = info.sampleRate;
    read.channels = info.channels;
    std::vector<std::int16_t> block(std::size_t(4096 * info.channels));
    for (;;) {
        const std::int64_t got = file.readFrames(block.data(), 4096);
        if (got <= 0)
            break;
        if (read.frames() + got > limit)
            return cannotRead(QStringLiteral("录音长于 %1 秒，文件可能已损坏。").arg(kMaxTakeSeconds));
        read.samples.insert(read.samples.end(), block.begin(), block.begin() + got * info.channels);
    }
    *take = std::move(read);
    return true;
}

} // namespace orvalen
