// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/wavefile.h"

#include "recorder/sndfileopen.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <limits>
#include <vector>

namespace orvalen {

namespace {

constexpr std::int64_t kChunkFrames = 8192;

bool isWaveContainer(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

// Closes on every way out of a function.
struct SndCloser {
    SNDFILE *f = nullptr;
    ~SndCloser()
    {
        if (f)
            sf_close(f);
    }
};

QString systemReason(const QString &text)
{
    return text.isEmpty() ? QString() : QStringLiteral("（%1）").arg(text);
}

} // namespace

std::int64_t WaveInfo::lengthMs() const
{
    return sampleRate > 0 ? frames * 1000 / sampleRate : 0;
}

std::int64_t WaveInfo::frameAtMs(std::int64_t ms) const
{
    if (ms <= 0 || sampleRate <= 0)
        return 0;
    const std::int64_t f = (ms * sampleRate + 500) / 1000;
    return f < frames ? f : frames;
}

std::optional<WaveInfo> probeWave(const QString &path, QString *error)
{
    const QFileInfo fi(path);
    if (!fi.exists()) {
        *error = QStringLiteral("文件不存在");
        return std::nullopt;
    }
    if (!fi.isFile()) {
        *error = QStringLiteral("这不是一个文件");
        return std::nullopt;
    }
    if (fi.size() == 0) {
        *error = QStringLiteral("文件是空的");
        return std::nullopt;
    }
    SF_INFO info{};
    SndCloser file{openSoundFile(path, SFM_READ, &info)};
    if (!file.f) {
        *error =
            QStringLiteral("不是可以识别的 WAV 声音文件") + systemReason(QString::fromLocal8Bit(sf_strerror(nullptr)));
        return std::nullopt;
    }
    if (!isWaveContainer(info.format)) {
        *error = QStringLiteral("不是 WAV 声音文件");
        return std::nullopt;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        *error = QStringLiteral("WAV 文件头已损坏");
        return std::nullopt;
    }
    WaveInfo w{info.samplerate, info.channels, info.format, info.frames};
    if (w.frames < 0 || w.lengthMs() > std::numeric_limits<std::int32_t>::max()) {
        *error = QStringLiteral("WAV 文件头已损坏");
        return std::nullopt;
    }
    return w;
}

std::optional<std::int64_t> writeWithTake(const QString &base, const WaveInfo &format, std::int64_t insertFrame,
                                          const QString &takeRaw, std::int64_t takeFrames, const QString &target,
                                          QString *error)
{
    const int channels = format.channels;
    SF_INFO inInfo{};
    SndCloser in;
    if (!base.isEmpty()) {
        in.f = openSoundFile(base, SFM_READ, &inInfo);
        if (!in.f) {
            *error = QStringLiteral("无法读取“%1”").arg(QDir::toNativeSeparators(base))
                     + systemReason(QString::fromLocal8Bit(sf_strerror(nullptr)));
            return std::nullopt;
        }
        if (inInfo.channels != channels) {
            *error = QStringLiteral("“%1”的声道数已改变").arg(QDir::toNativeSeparators(base));
            return std::nullopt;
        }
    }

    QFile take(takeRaw);
    if (!takeRaw.isEmpty() && !take.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取录音临时文件") + systemReason(take.errorString());
        return std::nullopt;
    }

    SF_INFO outInfo{};
    outInfo.samplerate = format.sampleRate;
    outInfo.channels = channels;
    outInfo.format = format.format;
    if (!isWaveContainer(outInfo.format) || !sf_format_check(&outInfo))
        outInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndCloser out{openSoundFile(target, SFM_WRITE, &outInfo)};
    if (!out.f) {
        *error = QStringLiteral("无法写入“%1”").arg(QDir::toNativeSeparators(target))
                 + systemReason(QString::fromLocal8Bit(sf_strerror(nullptr)));
        return std::nullopt;
    }

    std::vector<int> buf(static_cast<std::size_t>(kChunkFrames * channels));
    std::int64_t written = 0;
    bool ok = true;
    auto put = [&](sf_count_t n) {
        if (sf_writef_int(out.f, buf.data(), n) != n)
            ok = false;
        written += n;
    };
    // Copies frames of the base until `limit` frames of it are out (or its end).
    std::int64_t baseDone = 0;
    auto copyBase = [&](std::int64_t limit) {
        while (ok && in.f && baseDone < limit) {
            const sf_count_t want = std::min<std::int64_t>(kChunkFrames, limit - baseDone);
            const sf_count_t got = sf_readf_int(in.f, buf.data(), want);
            if (got <= 0)
                break;
            put(got);
            baseDone += got;
        }
    };

    copyBase(insertFrame);
    if (take.isOpen()) {
        const qint64 frameBytes = 2 * channels;
        std::vector<std::int16_t> raw(static_cast<std::size_t>(kChunkFrames * channels));
        const qint64 wholeFrames = take.size() / frameBytes;
        qint64 left = takeFrames < 0 ? wholeFrames : std::min<qint64>(wholeFrames, takeFrames);
        while (ok && left > 0) {
            const qint64 want = std::min<qint64>(kChunkFrames, left);
            const qint64 got = take.read(reinterpret_cast<char *>(raw.data()), want * frameBytes);
            if (got < want * frameBytes) {
                *error = QStringLiteral("录音临时文件读取出错") + systemReason(take.errorString());
                return std::nullopt;
            }
            for (qint64 i = 0; i < want * channels; ++i)
                buf[static_cast<std::size_t>(i)] = static_cast<int>(raw[static_cast<std::size_t>(i)]) * 65536;
            put(want);
            left -= want;
        }
    }
    copyBase(std::numeric_limits<std::int64_t>::max());

    if (ok)
        sf_write_sync(out.f);
    const int closeErr = sf_close(out.f);
    out.f = nullptr;
    if (!ok || closeErr != 0) {
        QFile::remove(target);
        QStorageInfo storage(QFileInfo(target).absolutePath());
        *error = storage.isValid() && storage.bytesAvailable() < 1024 * 1024
                     ? QStringLiteral("磁盘空间不足")
                     : QStringLiteral("写入“%1”时出错").arg(QDir::toNativeSeparators(target));
        return std::nullopt;
    }
    return written;
}

WaveWriter::~WaveWriter()
{
    close();
}

bool WaveWriter::open(const QString &path, int sampleRate, int channels, QString *error)
{
    close();
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    m_file = openSoundFile(path, SFM_WRITE, &info);
    if (!m_file) {
        *error = QStringLiteral("无法写入“%1”").arg(QDir::toNativeSeparators(path))
                 + systemReason(QString::fromLocal8Bit(sf_strerror(nullptr)));
        return false;
    }
    return true;
}

bool WaveWriter::write(const std::int16_t *interleaved, std::int64_t frames)
{
    return m_file && sf_writef_short(static_cast<SNDFILE *>(m_file), interleaved, frames) == frames;
}

bool WaveWriter::close()
{
    if (!m_file)
        return true;
    const int err = sf_close(static_cast<SNDFILE *>(m_file));
    m_file = nullptr;
    return err == 0;
}

bool copyFileAtomically(const QString &source, const QString &target, QString *error)
{
    const QFileInfo targetInfo(target);
    const QFileInfo folder(targetInfo.absolutePath());
    if (!folder.exists() || !folder.isDir()) {
        *error = QStringLiteral("文件夹“%1”不存在").arg(QDir::toNativeSeparators(folder.filePath()));
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取录音") + systemReason(in.errorString());
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法在这里写入文件") + systemReason(out.errorString());
        return false;
    }
    // A short write is not always flagged as an error on the device (a full
    // disk can take part of a chunk): count every byte.
    bool whole = true;
    QByteArray chunk;
    while (whole && !(chunk = in.read(1 << 20)).isEmpty())
        whole = out.write(chunk) == chunk.size();
    if (!whole || in.error() != QFileDevice::NoError || out.error() != QFileDevice::NoError || !out.commit()) {
        const QString why = out.errorString();
        out.cancelWriting();
        QStorageInfo storage(folder.absoluteFilePath());
        if (storage.isValid() && storage.bytesAvailable() < in.size())
            *error = QStringLiteral("磁盘空间不足");
        else
            *error = QStringLiteral("写入文件时出错") + systemReason(why);
        return false;
    }
    return true;
}

} // namespace orvalen
