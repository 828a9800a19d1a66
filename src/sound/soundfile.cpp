// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "sound/soundfile.h"

#include <QFile>

#ifndef _WIN32
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvalen {

namespace {

// With a null file this is libsndfile's text for the last failed open.
QString libraryReason(SNDFILE *file)
{
    return QString::fromUtf8(sf_strerror(file));
}

SF_INFO infoOf(const SoundFormat &format)
{
    // Zero-filled, so `frames` and the other fields not set here are 0, as libsndfile expects for
    // a file opened for writing.
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = format.format;
    return info;
}

#ifndef _WIN32
// Turns an errno value into a message for the learner; any errno not named here shows the system's
// own text.
QString systemReason(int error)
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
#endif

} // namespace

#ifndef _WIN32
// The file under libsndfile, written through our own calls so that the
// system's reason for a failed write is kept.
struct SoundFile::Sink {
    // The descriptor opened by openWrite; the Sink owns it until close().
    int fd = -1;
    // The errno of the first failed write; later failures do not overwrite it, so close() and
    // noteWriteFailure() report the first cause.
    int error = 0;

    static sf_count_t length(void *user)
    {
        struct stat st {};
        // The file's current size on disk, or -1 when fstat fails.
        return ::fstat(static_cast<Sink *>(user)->fd, &st) == 0 ? sf_count_t(st.st_size) : -1;
    }
    static sf_count_t seek(sf_count_t offset, int whence, void *user)
    {
        return ::lseek(static_cast<Sink *>(user)->fd, off_t(offset), whence);
    }
    static sf_count_t read(void *data, sf_count_t count, void *user)
    {
        const ssize_t got = ::read(static_cast<Sink *>(user)->fd, data, std::size_t(count));
        // A read error reaches libsndfile as zero bytes read.
        return got < 0 ? 0 : got;
    }
    static sf_count_t write(const void *data, sf_count_t count, void *user)
    {
        auto *sink = static_cast<Sink *>(user);
        const char *bytes = static_cast<const char *>(data);
        sf_count_t done = 0;
        // Loops until every byte is written. A partial write goes on from where it stopped, and an
        // interrupted write is tried again.
        while (done < count) {
            const ssize_t n = ::write(sink->fd, bytes + done, std::size_t(count - done));
            if (n < 0 && errno == EINTR)
                continue;
            // A write that takes nothing is recorded as ENOSPC. The short count returned then
            // shows libsndfile that the write fell short.
            if (n <= 0) {
                if (sink->error == 0)
                    sink->error = n < 0 ? errno : ENOSPC;
                break;
            }
            done += n;
        }
        return done;
    }
    static sf_count_t tell(void *user) { return ::lseek(static_cast<Sink *>(user)->fd, 0, SEEK_CUR); }
};
#else
// On Windows libsndfile opens the file itself, and m_sink stays null.
struct SoundFile::Sink {};
#endif

SoundFile::~SoundFile()
{
    // Finishes any open file; a failure here cannot be reported.
    close();
}

bool SoundFile::openRead(const QString &path)
{
    // Reopening first finishes whatever file was open.
    close();
    m_error.clear();
    SF_INFO info{};
#ifdef _WIN32
    m_file = sf_wchar_open(reinterpret_cast<LPCWSTR>(path.utf16()), SFM_READ, &info);
#else
    // encodeName gives the path in the system's file-name encoding; on Windows the wide-character
    // open takes it as UTF-16.
    m_file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
#endif
    if (!m_file) {
        m_error = libraryReason(nullptr);
        return false;
    }
    // `frames` is the length the file's header gives.
    m_format = {info.samplerate, info.channels, info.format, std::int64_t(info.frames)};
    return true;
}

bool SoundFile::openWrite(const QString &path, const SoundFormat &format)
{
    close();
    m_error.clear();
    SF_INFO info = infoOf(format);
#ifdef _WIN32
    m_file = sf_wchar_open(reinterpret_cast<LPCWSTR>(path.utf16()), SFM_WRITE, &info);
    if (!m_file) {
        m_error = libraryReason(nullptr);
        return false;
    }
#else
    auto *sink = new Sink;
    // O_RDWR so that libsndfile can also read and seek through the Sink; O_TRUNC empties an
    // existing file.
    sink->fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (sink->fd < 0) {
        m_error = systemReason(errno);
        delete sink;
        return false;
    }
    SF_VIRTUAL_IO io{Sink::length, Sink::seek, Sink::read, Sink::write, Sink::tell};
    // The sink is the user pointer that libsndfile hands back to each callback.
    m_file = sf_open_virtual(&io, SFM_WRITE, &info, sink);
    if (!m_file) {
        // Opening may already write a header through the Sink; a system reason recorded there is
        // preferred to libsndfile's text.
        m_error = sink->error ? systemReason(sink->error) : libraryReason(nullptr);
        ::close(sink->fd);
        delete sink;
        return false;
    }
    m_sink = sink;
#endif
    m_format = format;
    // The length counts only frames that writeFrames succeeds in writing.
    m_format.frames = 0;
    return true;
}

std::int64_t SoundFile::readFrames(std::int16_t *frames, std::int64_t count)
{
    // `count` is in frames, so `frames` must hold count × channels interleaved samples.
    return m_file ? std::int64_t(sf_readf_short(m_file, frames, sf_count_t(count))) : 0;
}

std::int64_t SoundFile::readFrames(int *frames, std::int64_t count)
{
    return m_file ? std::int64_t(sf_readf_int(m_file, frames, sf_count_t(count))) : 0;
}

bool SoundFile::writeFrames(const std::int16_t *frames, std::int64_t count)
{
    // A short write leaves the frame count unchanged and records the reason.
    if (m_file && sf_writef_short(m_file, frames, sf_count_t(count)) == count) {
        m_format.frames += count;
        return true;
    }
    noteWriteFailure();
    return false;
}

bool SoundFile::writeFrames(const int *frames, std::int64_t count)
{
    if (m_file && sf_writef_int(m_file, frames, sf_count_t(count)) == count) {
        m_format.frames += count;
        return true;
    }
    noteWriteFailure();
    return false;
}

void SoundFile::noteWriteFailure()
{
    // Checked in this order: no file open, then the system's reason from the Sink, then
    // libsndfile's own text.
    if (!m_file) {
        m_error = QStringLiteral("文件没有打开。");
        return;
    }
#ifndef _WIN32
    if (m_sink && m_sink->error) {
        m_error = systemReason(m_sink->error);
        return;
    }
#endif
    m_error = libraryReason(m_file);
}

void SoundFile::updateHeader()
{
    if (m_file)
        sf_command(m_file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
}

void SoundFile::sync()
{
#ifdef _WIN32
    if (m_file)
        sf_write_sync(m_file);
#else
    if (m_sink)
        ::fsync(m_sink->fd);
#endif
}

bool SoundFile::close()
{
    if (!m_file)
        return true;
    // sf_close can still write the header through the Sink, so the Sink's error is checked only
    // afterwards.
    bool whole = sf_close(m_file) == 0;
    m_file = nullptr;
    if (!whole)
        m_error = libraryReason(nullptr);
#ifndef _WIN32
    if (m_sink) {
        // The descriptor is closed here, after sf_close, and its error also counts. A write error
        // recorded earlier takes precedence over it.
        const int closeError = ::close(m_sink->fd) == 0 ? 0 : errno;
        const int error = m_sink->error ? m_sink->error : closeError;
        if (error != 0) {
            whole = false;
            m_error = systemReason(error);
        }
        delete m_sink;
        m_sink = nullptr;
    }
#endif
    return whole;
}

bool SoundFile::canWrite(const SoundFormat &format)
{
    SF_INFO info = infoOf(format);
    // Asks libsndfile whether the rate, channels and format go together; no file is opened.
    return sf_format_check(&info) != 0;
}

} // namespace orvalen
