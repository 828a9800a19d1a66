#include "learner/takefile.h"

#include "recorder/sndfileopen.h"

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

    SF_INFO info{};
    info.samplerate = take.sampleRate;
    info.channels = take.channels;
    info.format = target.suffix().compare(QStringLiteral("wav"), Qt::CaseInsensitive) == 0
                      ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                      : SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE *file = openSoundFile(temporaryPath, SFM_WRITE, &info);
    if (!file)
        return fail(error, cannotWrite(path, QString::fromUtf8(sf_strerror(nullptr))));
    const sf_count_t written = sf_writef_short(file, take.samples.data(), take.frames());
    const QString writeError = QString::fromUtf8(sf_strerror(file));
    const bool closed = sf_close(file) == 0;
    if (written != take.frames() || !closed) {
        // The temporary file removes itself as it goes out of scope.
        return fail(error, cannotWrite(path, written != take.frames()
                                                 ? QStringLiteral("写入中断，磁盘可能已满（%1）。").arg(writeError)
                                                 : QStringLiteral("文件没能写完，磁盘可能已满。")));
    }
    if (!temporary.rename(path))
        return fail(error, cannotWrite(path, temporary.errorString()));
    temporary.setAutoRemove(false);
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
