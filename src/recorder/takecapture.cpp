// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/takecapture.h"

#include <QAudioSource>

#include <algorithm>

namespace orvalen {

namespace {
constexpr int kDrainIntervalMs = 100;
}

TakeCapture::TakeCapture(QObject *parent) : QObject(parent)
{
    m_drainTimer.setInterval(kDrainIntervalMs);
    connect(&m_drainTimer, &QTimer::timeout, this, &TakeCapture::drain);
}

TakeCapture::~TakeCapture()
{
    stop();
}

bool TakeCapture::start(const QAudioDevice &input, int sampleRate, int channels, const QString &rawPath, QString *error)
{
    // Any running take is stopped and its file closed first, so start can be called again without
    // a stop.
    stop();
    if (input.isNull()) {
        *error = QStringLiteral("没有找到麦克风，无法录音。请接上麦克风后再试。");
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!input.isFormatSupported(format)) {
        *error = QStringLiteral("麦克风不支持这个录音文件的格式（%1 Hz，%2 声道）。").arg(sampleRate).arg(channels);
        return false;
    }
    m_file.setFileName(rawPath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("无法写入录音临时文件（%1）。").arg(m_file.errorString());
        return false;
    }
    // Two bytes per Int16 sample, so stereo gives 4 bytes per frame; frames() divides the byte
    // count by this.
    m_frameBytes = 2 * channels;
    m_sampleRate = sampleRate;
    m_bytes = 0;
    m_ranForMs = 0;
    m_source = std::make_unique<QAudioSource>(input, format);
    m_pipe = m_source->start();
    // The file was just truncated and holds nothing, so it is removed rather than left looking
    // like a take.
    if (!m_pipe || m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_pipe = nullptr;
        m_file.close();
        m_file.remove();
        *error = QStringLiteral("无法打开麦克风，录音设备可能正被占用或已断开。");
        return false;
    }
    // Queued: the source must not be destroyed inside its own signal.
    connect(
        m_source.get(), &QAudioSource::stateChanged, this,
        [this](QAudio::State st) {
            // A stop without an error, and any that arrives after the source has been reset, is
            // not reported.
            if (st == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError)
                fail(QStringLiteral("麦克风出错，录音已停止。已录下的部分保留着。"));
        },
        Qt::QueuedConnection);
    m_clock.start();
    m_drainTimer.start();
    return true;
}

bool TakeCapture::writeAvailable()
{
    if (!m_pipe)
        return true;
    const QByteArray data = m_pipe->readAll();
    if (data.isEmpty())
        return true;
    const qint64 n = m_file.write(data);
    const bool flushed = m_file.flush();
    // Bytes that did reach the file are counted even when the write fell short.
    if (n > 0)
        m_bytes += n;
    // A short write or a failed flush both count as failure, which drain turns into the failed
    // signal.
    return n == data.size() && flushed;
}

void TakeCapture::drain()
{
    if (!writeAvailable())
        fail(QStringLiteral("录音写入失败，磁盘可能已满。已录下的部分保留着。"));
}

void TakeCapture::fail(const QString &message)
{
    stop();
    Q_EMIT failed(message);
}

void TakeCapture::stop()
{
    m_drainTimer.stop();
    if (m_source) {
        // The last pieces are written before the source goes; a failure here is not reported,
        // since the take is ending anyway.
        writeAvailable();
        // The running time is frozen here so that frames() stays fixed after the stop.
        m_ranForMs = m_clock.elapsed();
        m_source->stop();
        m_source.reset();
        m_pipe = nullptr;
    }
    if (m_file.isOpen())
        m_file.close();
}

std::int64_t TakeCapture::frames() const
{
    const std::int64_t arrived = m_bytes / m_frameBytes;
    const std::int64_t ranFor = m_source ? m_clock.elapsed() : m_ranForMs;
    // A little room for a sound card whose clock runs a shade fast.
    const std::int64_t limit = (ranFor + ranFor / 1000 + 50) * m_sampleRate / 1000;
    return std::min(arrived, limit);
}

} // namespace orvalen
