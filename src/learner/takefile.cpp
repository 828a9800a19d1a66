// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/takefile.h"

#include "recorder/sndfileopen.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The file under libsndfile, written through our own calls so that the
// system's reason for a failed write (a full disk, a file-size limit) is
// kept: the encoder's own error text speaks of other things.
struct TakeSink {
    int fd = -1;
    int error = 0;
};

sf_count_t sinkLength(void *user)
{
    struct stat st {};
    return ::fstat(static_cast<TakeSink *>(user)->fd, &st) == 0 ? sf_count_t(st.st_size) : -1;
}

sf_count_t sinkSeek(sf_count_t offset, int whence, void *user)
{
    return ::lseek(static_cast<TakeSink *>(user)->fd, off_t(offset), whence);
}

sf_count_t sinkRead(void *data, sf_count_t count, void *user)
{
    const ssize_t got = ::read(static_cast<TakeSink *>(user)->fd, data, std::size_t(count));
    return got < 0 ? 0 : got;
}

sf_count_t sinkWrite(const void *data, sf_count_t count, void *user)
{
    auto *sink = static_cast<TakeSink *>(user);
    const char *bytes = static_cast<const char *>(data);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(sink->fd, bytes + done, std::size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (sink->error == 0)
                sink->error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

sf_count_t sinkTell(void *user)
{
    return ::lseek(static_cast<TakeSink *>(user)->fd, 0, SEEK_CUR);
}

QString whyNotWritten(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘已满。");
    case EFBIG:
        return QStringLiteral("文件超出了系统允许的大小。");
    case 0:
        return QStringLiteral("文件没能写完。");
    default:
        return QStringLiteral("写入出错（%1）。").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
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

    SF_INFO info{};
    info.samplerate = take.sampleRate;
    info.channels = take.channels;
    info.format = target.suffix().compare(QStringLiteral("wav"), Qt::CaseInsensitive) == 0
                      ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                      : SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    TakeSink sink;
    sink.fd = ::open(QFile::encodeName(temporaryPath).constData(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (sink.fd < 0)
        return fail(error, cannotWrite(path, whyNotWritten(errno)));
    SF_VIRTUAL_IO io{sinkLength, sinkSeek, sinkRead, sinkWrite, sinkTell};
    SNDFILE *file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!file) {
        ::close(sink.fd);
        return fail(
            error, cannotWrite(path, sink.error ? whyNotWritten(sink.error) : QString::fromUtf8(sf_strerror(nullptr))));
    }
    const sf_count_t written = sf_writef_short(file, take.samples.data(), take.frames());
    const bool closed = sf_close(file) == 0;
    const int closeError = ::close(sink.fd) == 0 ? 0 : errno;
    if (written != take.frames() || !closed || sink.error != 0 || closeError != 0) {
        // The temporary file removes itself as it goes out of scope.
        return fail(error, cannotWrite(path, whyNotWritten(sink.error ? sink.error : closeError)));
    }
    if (!temporary.rename(path))
        return fail(error, cannotWrite(path, temporary.errorString()));
    temporary.setAutoRemove(false);
    // A take is the learner's voice, for the learner's eyes only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool readTakeFile(const QString &path, TakeAudio *take, QString *error)
{
    SF_INFO info{};
    SNDFILE *file = openSoundFile(path, SFM_READ, &info);
    if (!file)
        return fail(error, QStringLiteral("无法读取录音 %1：%2")
                               .arg(QDir::toNativeSeparators(path), QString::fromUtf8(sf_strerror(nullptr))));
    const auto cannotRead = [&](const QString &why) {
        return fail(error, QStringLiteral("无法读取录音 %1：%2").arg(QDir::toNativeSeparators(path), why));
    };
    if (info.samplerate <= 0 || info.channels <= 0 || info.channels > 8) {
        sf_close(file);
        return cannotRead(QStringLiteral("录音格式不对。"));
    }
    // The header's length is not trusted: the samples grow with what is
    // read, up to the longest take there can be.
    const std::int64_t limit = std::int64_t(kMaxTakeSeconds) * info.samplerate;
    TakeAudio read;
    read.sampleRate = info.samplerate;
    read.channels = info.channels;
    std::vector<std::int16_t> block(std::size_t(4096 * info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_short(file, block.data(), 4096);
        if (got <= 0)
            break;
        if (read.frames() + got > limit) {
            sf_close(file);
            return cannotRead(QStringLiteral("录音长于 %1 秒，文件可能已损坏。").arg(kMaxTakeSeconds));
        }
        read.samples.insert(read.samples.end(), block.begin(), block.begin() + got * info.channels);
    }
    sf_close(file);
    *take = std::move(read);
    return true;
}

} // namespace orvalen
