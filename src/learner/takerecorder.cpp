// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/takerecorder.h"

#include "learner/takeverdict.h"

#include "learner/pulsecapture.h"
#include "learner/pulseconnection.h"

#include <QAudioSource>
#include <QMediaDevices>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvalen {

namespace {
constexpr int kDrainIntervalMs = 50;
// The server converts from whatever the source runs at.
constexpr int kSampleRate = 44100;

// Linear amplitude to dBFS: 0.5 gives about -6 dB and 1.0 gives 0. At or below 1e-9 it gives -180
// instead of minus infinity.
double toDb(double linear)
{
    return linear > 1e-9 ? 20.0 * std::log10(linear) : -180.0;
}
} // namespace

// The default clock counts steady milliseconds. setClock() replaces it, and every length check in
// absorb() and finish() reads it.
TakeRecorder::TakeRecorder(QObject *parent)
    : QObject(parent), m_now([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      })
{
    m_timer.setInterval(kDrainIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TakeRecorder::drain);
}

TakeRecorder::~TakeRecorder()
{
    m_timer.stop();
    if (m_source)
        m_source->stop();
}

bool TakeRecorder::start(const QString &source, double maxSeconds, bool autoStop, QString *error)
{
    // `error` is written without a null check on every failure path here, so it must point
    // somewhere.
    if (m_recording) {
        *error = QStringLiteral("正在录音。");
        return false;
    }
    m_take = TakeAudio{};
    m_take.sampleRate = kSampleRate;
    m_take.channels = 1;
    m_released = 0;
    m_monitor = TakeMonitor(maxSeconds);
    m_autoStop = autoStop;
    // A connection made ahead is taken even while it is still being made:
    // what is left of its wait is shorter than a new one's.
    std::shared_ptr<PulseConnection> connected = m_prepared ? m_prepared->result() : nullptr;
    m_prepared.reset();
    auto pulse = std::make_unique<PulseCapture>();
    switch (pulse->start(source, kSampleRate, error, std::move(connected))) {
    case PulseCapture::Start::Recording:
        m_pulse = std::move(pulse);
        break;
    case PulseCapture::Start::Refused:
        return false;
    // With no sound server, the take falls back to the platform's default input. The unused
    // PulseCapture is destroyed when this function returns.
    case PulseCapture::Start::NoServer:
        if (!startDevice(QMediaDevices::defaultAudioInput(), error))
            return false;
        break;
    }
    m_recording = true;
    m_startedAt = m_now();
    m_timer.start();
    return true;
}

void TakeRecorder::prepare()
{
    if (m_recording || m_prepared)
        return;
    // The worker hands back the connection only when connect() succeeded, so start() sees nullptr
    // for a failed one.
    m_prepared = QtConcurrent::run([]() -> std::shared_ptr<PulseConnection> {
        auto connection = std::make_shared<PulseConnection>();
        return connection->connect() ? connection : nullptr;
    });
}

bool TakeRecorder::startDevice(const QAudioDevice &input, QString *error)
{
    if (input.isNull()) {
        *error = QStringLiteral("没有找到麦克风，无法录音。请接上麦克风后再试。");
        return false;
    }
    QAudioFormat format;
    // Uses the device's preferred rate, or 44100 when it reports none. If that rate is refused in
    // mono 16-bit, 44100 is tried once more.
    format.setSampleRate(input.preferredFormat().sampleRate() > 0 ? input.preferredFormat().sampleRate() : 44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!input.isFormatSupported(format)) {
        format.setSampleRate(44100);
        if (!input.isFormatSupported(format)) {
            *error = QStringLiteral("麦克风不支持单声道 16 位录音。");
            return false;
        }
    }
    // Overrides the 44100 that start() set, so durations and the clock limit use the rate the
    // device really records at.
    m_take.sampleRate = format.sampleRate();
    m_source = std::make_unique<QAudioSource>(input, format);
    // Pull mode: Qt buffers the audio in the returned device, and drain() reads it every 50 ms.
    m_pipe = m_source->start();
    if (!m_pipe || m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_pipe = nullptr;
        *error = QStringLiteral("无法打开麦克风，录音设备可能正被占用或已断开。");
        return false;
    }
    return true;
}

QByteArray TakeRecorder::readArrived()
{
    if (m_pulse)
        return m_pulse->readAll();
    return m_pipe ? m_pipe->readAll() : QByteArray();
}

bool TakeRecorder::captureFailed() const
{
    if (m_pulse)
        return m_pulse->hasFailed();
    return m_source && m_source->error() != QAudio::NoError;
}

void TakeRecorder::drain()
{
    if (m_recording && (captureFailed() || absorb()))
        finish();
}

bool TakeRecorder::absorb()
{
    if (!m_recording)
        return false;
    const QByteArray data = readArrived();
    const auto *arrived = reinterpret_cast<const std::int16_t *>(data.constData());
    m_take.samples.insert(m_take.samples.end(), arrived, arrived + data.size() / qsizetype(sizeof(std::int16_t)));
    // Some sources hand audio over ahead of time in large blocks: the take
    // holds, and the meter shows, no more than the time it ran for.
    const std::int64_t limit = (m_now() - m_startedAt + 50) * m_take.sampleRate / 1000;
    const std::size_t end = std::min(m_take.samples.size(), std::size_t(std::max<std::int64_t>(limit, 0)));
    // Nothing new has been released, so no level is reported, and `taken` below is never zero.
    if (end <= m_released)
        return false;
    const std::int16_t *samples = m_take.samples.data() + m_released;
    const std::size_t taken = end - m_released;
    m_released = end;
    double peak = 0.0, sum = 0.0;
    for (std::size_t i = 0; i < taken; ++i) {
        const double s = samples[i] / 32768.0;
        peak = std::max(peak, std::abs(s));
        sum += s * s;
    }
    const double peakDb = toDb(peak);
    const double rmsDb = toDb(std::sqrt(sum / double(taken)));
    const auto verdict = m_monitor.feed(peakDb, rmsDb, double(taken) / m_take.sampleRate);
    Q_EMIT levelChanged(peakDb, rmsDb, m_monitor.clipping(), m_monitor.tooQuiet());
    // A speech-end verdict ends the take only with autoStop; a TimeUp verdict always ends it.
    return verdict == TakeMonitor::Verdict::TimeUp || (m_autoStop && verdict == TakeMonitor::Verdict::SpeechEnded);
}

void TakeRecorder::stop()
{
    if (m_recording)
        finish();
}

void TakeRecorder::finish()
{
    // Collects what arrived since the last drain before capture stops; its verdict no longer
    // matters here.
    absorb();
    const double ranSeconds = double(m_now() - m_startedAt) / 1000.0;
    m_timer.stop();
    const bool broken = captureFailed();
    if (m_pulse) {
        m_pulse->stop();
        m_pulse.reset();
    }
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
    m_pipe = nullptr;
    m_recording = false;
    // Drops samples delivered ahead of the clock, so the take is no longer than it ran.
    m_take.samples.resize(m_released);
    TakeAudio take = std::move(m_take);
    m_take = TakeAudio{};
    // A refused take is discarded and only `refused` is emitted; otherwise `finished` receives the
    // take.
    const TakeRefusal refusal =
        refusalOnEnd(broken, ranSeconds, take.sampleRate > 0 ? double(take.frames()) / take.sampleRate : 0.0);
    if (refusal != TakeRefusal::None) {
        Q_EMIT refused(refusalMessage(refusal));
        return;
    }
    Q_EMIT finished(take);
}

} // namespace orvalen
