// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/engine/wavfileoutput.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#endif
#include <sndfile.h>

#include <utility>

namespace orvalen {

namespace {
constexpr std::int64_t kFramesPerBlock = 65536;
}

WavFileOutput::WavFileOutput(QString path) : m_path(std::move(path)) {}

WavFileOutput::~WavFileOutput()
{
    close();
}

bool WavFileOutput::start(const PcmFormat &format)
{
    stop();
    m_failed = false;
    if (m_file && !(format == m_format)) {
        m_error = QStringLiteral("The WAV output already holds audio in another format");
        return false;
    }
    if (!m_file) {
        SF_INFO info{};
        info.samplerate = format.sampleRate;
        info.channels = format.channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
#ifdef Q_OS_WIN
        m_file = sf_wchar_open(reinterpret_cast<LPCWSTR>(m_path.utf16()), SFM_WRITE, &info);
#else
        m_file = sf_open(QFile::encodeName(m_path).constData(), SFM_WRITE, &info);
#endif
        if (!m_file) {
            m_error = QStringLiteral("Cannot write %1: %2").arg(m_path, QString::fromUtf8(sf_strerror(nullptr)));
            return false;
        }
        m_format = format;
        m_totalFrames = 0;
    }
    m_running = true;
    m_runFrames = 0;
    return true;
}

void WavFileOutput::stop()
{
    if (!m_running)
        return;
    m_running = false;
    flush();
    if (m_file)
        sf_command(m_file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
}

std::int64_t WavFileOutput::framesFree() const
{
    return m_running && !m_failed ? kFramesPerBlock : 0;
}

std::int64_t WavFileOutput::write(const std::int16_t *frames, std::int64_t count)
{
    if (!m_running || m_failed)
        return 0;
    m_buffer.insert(m_buffer.end(), frames, frames + count * m_format.channels);
    m_runFrames += count;
    m_totalFrames += count;
    if (std::int64_t(m_buffer.size()) >= kFramesPerBlock * m_format.channels)
        flush();
    return count;
}

void WavFileOutput::flush()
{
    if (!m_file || m_buffer.empty())
        return;
    const auto frames = sf_count_t(m_buffer.size() / std::size_t(m_format.channels));
    if (sf_writef_short(m_file, m_buffer.data(), frames) != frames) {
        m_failed = true;
        m_error = QStringLiteral("Cannot write %1: %2").arg(m_path, QString::fromUtf8(sf_strerror(m_file)));
    }
    m_buffer.clear();
}

void WavFileOutput::close()
{
    stop();
    flush();
    if (m_file) {
        sf_close(m_file);
        m_file = nullptr;
    }
}

} // namespace orvalen
