// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/wavefile.h"

#include "sound/soundfile.h"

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

// RIFF WAV, WAVEX and RF64 are accepted as wave files; every other major type is not.
bool isWaveContainer(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

// Wraps a system message in full-width parentheses to append to a message; an empty text adds
// nothing.
QString systemReason(const QString &text)
{
    return text.isEmpty() ? QString() : QStringLiteral("（%1）").arg(text);
}

} // namespace

std::int64_t WaveInfo::lengthMs() const
{
    // Truncates: 154350 frames at 44100 Hz give 154350000 / 44100 = 3500 ms; a zero rate gives 0
    // instead of a division by zero.
    return sampleRate > 0 ? frames * 1000 / sampleRate : 0;
}

std::int64_t WaveInfo::frameAtMs(std::int64_t ms) const
{
    if (ms <= 0 || sampleRate <= 0)
        return 0;
    // Rounds to the nearest frame: 1001 ms at 44100 Hz is (44144100 + 500) / 1000 = 44144; the
    // result is capped at the file's frame count.
    const std::int64_t f = (ms * sampleRate + 500) / 1000;
    return f < frames ? f : frames;
}

std::optional<WaveInfo> probeWave(const QString &path, QString *error)
{
    const QFileInfo fi(path);
    // The file-system checks come first, so a missing path, a folder or an empty file gets its own
    // reason before libsndfile is asked.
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
    SoundFile file;
    if (!file.openRead(path)) {
        *error = QStringLiteral("不是可以识别的 WAV 声音文件") + systemReason(file.errorString());
        return std::nullopt;
    }
    const SoundFormat &info = file.format();
    if (!isWaveContainer(info.format)) {
        *error = QStringLiteral("不是 WAV 声音文件");
        return std::nullopt;
    }
    if (info.channels < 1 || info.sampleRate < 1) {
        *error = QStringLiteral("WAV 文件头已损坏");
        return std::nullopt;
    }
    WaveInfo w{info.sampleRate, info.channels, info.format, info.frames};
    // A negative frame count or a length beyond the int32 range in milliseconds is treated as a
    // damaged header.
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
    SoundFile in;
    // With an empty base, in stays closed and copyBase copies nothing, so the target holds only
    // the take.
    if (!base.isEmpty()) {
        if (!in.openRead(base)) {
            *error =
                QStringLiteral("无法读取“%1”").arg(QDir::toNativeSeparators(base)) + systemReason(in.errorString());
            return std::nullopt;
        }
        // The raw take is interleaved with format.channels, so a base with another channel count
        // cannot be joined frame by frame.
        if (in.format().channels != channels) {
            *error = QStringLiteral("“%1”的声道数已改变").arg(QDir::toNativeSeparators(base));
            return std::nullopt;
        }
    }

    QFile take(takeRaw);
    if (!takeRaw.isEmpty() && !take.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取录音临时文件") + systemReason(take.errorString());
        return std::nullopt;
    }

    SoundFormat outFormat{format.sampleRate, channels, format.format, 0};
    // A base format that is not a wave container, or cannot be written, falls back to 16-bit PCM
    // WAV at the same rate and channel count.
    if (!isWaveContainer(outFormat.format) || !SoundFile::canWrite(outFormat))
        outFormat.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SoundFile out;
    if (!out.openWrite(target, outFormat)) {
        *error = QStringLiteral("无法写入“%1”").arg(QDir::toNativeSeparators(target)) + systemReason(out.errorString());
        return std::nullopt;
    }

    std::vector<int> buf(static_cast<std::size_t>(kChunkFrames * channels));
    std::int64_t written = 0;
    bool ok = true;
    // A failed write clears ok, which ends both copy loops; written still counts the frames handed
    // over.
    auto put = [&](std::int64_t n) {
        if (!out.writeFrames(buf.data(), n))
            ok = false;
        written += n;
    };
    // Copies frames of the base until `limit` frames of it are out (or its end).
    std::int64_t baseDone = 0;
    auto copyBase = [&](std::int64_t limit) {
        while (ok && in.isOpen() && baseDone < limit) {
            // At most one 8192-frame chunk and never past limit, so the first call stops exactly
            // at insertFrame; an insertFrame beyond the base's end copies the whole base and the
            // take follows it.
            const std::int64_t want = std::min<std::int64_t>(kChunkFrames, limit - baseDone);
            const std::int64_t got = in.readFrames(buf.data(), want);
            if (got <= 0)
                break;
            put(got);
            baseDone += got;
        }
    };

    // The second call below picks up where the reader stopped, so the rest of the base follows the
    // take unbroken.
    copyBase(insertFrame);
    if (take.isOpen()) {
        const qint64 frameBytes = 2 * channels;
        std::vector<std::int16_t> raw(static_cast<std::size_t>(kChunkFrames * channels));
        const qint64 wholeFrames = take.size() / frameBytes;
        // Example: a 100003-byte stereo take holds 25000 whole frames of 4 bytes; with takeFrames
        // 24000 only 24000 are used, with -1 all 25000.
        qint64 left = takeFrames < 0 ? wholeFrames : std::min<qint64>(wholeFrames, takeFrames);
        while (ok && left > 0) {
            const qint64 want = std::min<qint64>(kChunkFrames, left);
            const qint64 got = take.read(reinterpret_cast<char *>(raw.data()), want * frameBytes);
            // Fewer bytes than asked for mean the file shrank or failed while being read; the
            // merge stops with the read error.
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
        out.sync();
    const bool closed = out.close();
    // The incomplete target is removed so no half-written file stays at that path; with under 1
    // MiB free on its drive the reason given is a full disk.
    if (!ok || !closed) {
        QFile::remove(target);
        QStorageInfo storage(QFileInfo(target).absolutePath());
        *error = storage.isValid() && storage.bytesAvailable() < 1024 * 1024
                     ? QStringLiteral("磁盘空间不足")
                     : QStringLiteral("写入“%1”时出错").arg(QDir::toNativeSeparators(target));
        return std::nullopt;
    }
    return written;
}

WaveWriter::WaveWriter() = default;

WaveWriter::~WaveWriter()
{
    close();
}

bool WaveWriter::open(const QString &path, int sampleRate, int channels, QString *error)
{
    // Opening again closes any file that is already open.
    close();
    auto file = std::make_unique<SoundFile>();
    if (!file->openWrite(path, {sampleRate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0})) {
        *error = QStringLiteral("无法写入“%1”").arg(QDir::toNativeSeparators(path)) + systemReason(file->errorString());
        return false;
    }
    m_file = std::move(file);
    return true;
}

bool WaveWriter::write(const std::int16_t *interleaved, std::int64_t frames)
{
    // Without an open file nothing is written and false is returned.
    return m_file && m_file->writeFrames(interleaved, frames);
}

bool WaveWriter::close()
{
    // Closing with nothing open succeeds; otherwise the file is dropped even when closing fails,
    // so a new open can follow.
    if (!m_file)
        return true;
    const bool closed = m_file->close();
    m_file.reset();
    return closed;
}

bool copyFileAtomically(const QString &source, const QString &target, QString *error)
{
    const QFileInfo targetInfo(target);
    const QFileInfo folder(targetInfo.absolutePath());
    // Checked first so that a missing folder gets its own reason rather than a general open
    // failure.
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
    // Reads 1 MiB at a time until the source is exhausted or a write falls short.
    while (whole && !(chunk = in.read(1 << 20)).isEmpty())
        whole = out.write(chunk) == chunk.size();
    if (!whole || in.error() != QFileDevice::NoError || out.error() != QFileDevice::NoError || !out.commit()) {
        const QString why = out.errorString();
        // cancelWriting drops the file written beside the target, so the target keeps its old
        // content.
        out.cancelWriting();
        QStorageInfo storage(folder.absoluteFilePath());
        // Free space below the source's size is reported as a full disk; otherwise the device's
        // own reason is appended.
        if (storage.isValid() && storage.bytesAvailable() < in.size())
            *error = QStringLiteral("磁盘空间不足");
        else
            *error = QStringLiteral("写入文件时出错") + systemReason(why);
        return false;
    }
    return true;
}

} // namespace orvalen
