// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/engine/wavfileoutput.h"

#include "sound/soundfile.h"

#include <utility>

namespace orvalen {

namespace {
// Each framesFree call offers one block, and write hands the buffer to the file once it holds a
// block's worth.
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
    // While the file stays open across runs, only the format it was created with is taken.
    if (m_file.isOpen() && !(format == m_format)) {
        m_error = QStringLiteral("The WAV output already holds audio in another format");
        return false;
    }
    if (!m_file.isOpen()) {
        if (!m_file.openWrite(m_path, {format.sampleRate, format.channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0})) {
            m_error = QStringLiteral("Cannot write %1: %2").arg(m_path, m_file.errorString());
            return false;
        }
        m_format = format;
        m_totalFrames = 0;
    }
    m_running = true;
    // framesHeard reports this per-run count, while m_totalFrames keeps growing over every run
    // into the same file.
    m_runFrames = 0;
    return true;
}

void WavFileOutput::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // Buffered frames reach the file before the header is updated, so the header counts them.
    flush();
    m_file.updateHeader();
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
    // The buffer holds interleaved samples, so the threshold is frames times channels: 131072
    // samples for stereo.
    if (std::int64_t(m_buffer.size()) >= kFramesPerBlock * m_format.channels)
        flush();
    return count;
}

void WavFileOutput::flush()
{
    if (!m_file.isOpen() || m_buffer.empty())
        return;
    const auto frames = std::int64_t(m_buffer.size() / std::size_t(m_format.channels));
    if (!m_file.writeFrames(m_buffer.data(), frames)) {
        // After a failed write, framesFree returns 0 and write takes nothing; the buffer is
        // dropped either way.
        m_failed = true;
        m_error = QStringLiteral("Cannot write %1: %2").arg(m_path, m_file.errorString());
    }
    m_buffer.clear();
}

void WavFileOutput::close()
{
    stop();
    flush();
    // A failure to close is recorded only when no earlier one was, so the first message stays.
    if (m_file.isOpen() && !m_file.close() && !m_failed) {
        m_failed = true;
        m_error = QStringLiteral("Cannot write %1: %2").arg(m_path, m_file.errorString());
    }
}

} // namespace orvalen
