// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/takecapture.h"

#include <QAudioSource>

#include <algorithm>

namespace orvalen {

namespace {
constexpr int drainIntervalMs = 100;
}

TakeCapture::TakeCapture(QObject *parent) : QObject(parent)
{
    drainTimer_.setInterval(drainIntervalMs);
    connect(&drainTimer_, &QTimer::timeout, this, &TakeCapture::drain);
}

TakeCapture::~TakeCapture()
{
    stop();
}

bool TakeCapture::start(const QAudioDevice &input, int sampleRate, int channels, const QString &rawPath, QString *error)
{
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
    file_.setFileName(rawPath);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("无法写入录音临时文件（%1）。").arg(file_.errorString());
        return false;
    }
    frameBytes_ = 2 * channels;
    sampleRate_ = sampleRate;
    bytes_ = 0;
    ranForMs_ = 0;
    source_ = std::make_unique<QAudioSource>(input, format);
    pipe_ = source_->start();
    if (!pipe_ || source_->error() != QAudio::NoError) {
        source_.reset();
        pipe_ = nullptr;
        file_.close();
        file_.remove();
        *error = QStringLiteral("无法打开麦克风，录音设备可能正被占用或已断开。");
        return false;
    }
    // Queued: the source must not be destroyed inside its own signal.
    connect(
        source_.get(), &QAudioSource::stateChanged, this,
        [this](QAudio::State st) {
            if (st == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError)
                fail(QStringLiteral("麦克风出错，录音已停止。已录下的部分保留着。"));
        },
        Qt::QueuedConnection);
    clock_.start();
    drainTimer_.start();
    return true;
}

bool TakeCapture::writeAvailable()
{
    if (!pipe_)
        return true;
    const QByteArray data = pipe_->readAll();
    if (data.isEmpty())
        return true;
    const qint64 n = file_.write(data);
    const bool flushed = file_.flush();
    if (n > 0)
        bytes_ += n;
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
    drainTimer_.stop();
    if (source_) {
        writeAvailable();
        ranForMs_ = clock_.elapsed();
        source_->stop();
        source_.reset();
        pipe_ = nullptr;
    }
    if (file_.isOpen())
        file_.close();
}

std::int64_t TakeCapture::frames() const
{
    const std::int64_t arrived = bytes_ / frameBytes_;
    const std::int64_t ranFor = source_ ? clock_.elapsed() : ranForMs_;
    // A little room for a sound card whose clock runs a shade fast.
    const std::int64_t limit = (ranFor + ranFor / 1000 + 50) * sampleRate_ / 1000;
    return std::min(arrived, limit);
}

} // namespace orvalen
