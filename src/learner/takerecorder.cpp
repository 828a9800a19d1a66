#include "learner/takerecorder.h"

#include <QAudioSource>

#include <algorithm>
#include <cmath>

namespace orvalen {

namespace {
constexpr int kDrainIntervalMs = 50;

double toDb(double linear)
{
    return linear > 1e-9 ? 20.0 * std::log10(linear) : -180.0;
}
} // namespace

TakeRecorder::TakeRecorder(QObject *parent) : QObject(parent)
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

bool TakeRecorder::start(const QAudioDevice &input, double maxSeconds, bool autoStop, QString *error)
{
    if (m_source) {
        *error = QStringLiteral("正在录音。");
        return false;
    }
    if (input.isNull()) {
        *error = QStringLiteral("没有找到麦克风，无法录音。请接上麦克风后再试。");
        return false;
    }
    QAudioFormat format;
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
    m_take = TakeAudio{};
    m_take.sampleRate = format.sampleRate();
    m_take.channels = 1;
    m_released = 0;
    m_monitor = TakeMonitor(maxSeconds);
    m_autoStop = autoStop;
    m_source = std::make_unique<QAudioSource>(input, format);
    m_pipe = m_source->start();
    if (!m_pipe || m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_pipe = nullptr;
        *error = QStringLiteral("无法打开麦克风，录音设备可能正被占用或已断开。");
        return false;
    }
    m_clock.start();
    m_timer.start();
    return true;
}

void TakeRecorder::drain()
{
    if (m_pipe && (m_source->error() != QAudio::NoError || absorb()))
        finish();
}

bool TakeRecorder::absorb()
{
    if (!m_pipe)
        return false;
    const QByteArray data = m_pipe->readAll();
    const auto *arrived = reinterpret_cast<const std::int16_t *>(data.constData());
    m_take.samples.insert(m_take.samples.end(), arrived, arrived + data.size() / qsizetype(sizeof(std::int16_t)));
    // Some sources hand audio over ahead of time in large blocks: the take
    // holds, and the meter shows, no more than the time it ran for.
    const std::int64_t limit = (m_clock.elapsed() + 50) * m_take.sampleRate / 1000;
    const std::size_t end = std::min(m_take.samples.size(), std::size_t(std::max<std::int64_t>(limit, 0)));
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
    return verdict == TakeMonitor::Verdict::TimeUp
           || (m_autoStop && verdict == TakeMonitor::Verdict::SpeechEnded);
}

void TakeRecorder::stop()
{
    if (m_source)
        finish();
}

void TakeRecorder::finish()
{
    absorb();
    m_timer.stop();
    const bool broken = m_source && m_source->error() != QAudio::NoError;
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
    m_pipe = nullptr;
    m_take.samples.resize(m_released);
    TakeAudio take = std::move(m_take);
    m_take = TakeAudio{};
    if (take.frames() < std::int64_t(kMinTakeSeconds * take.sampleRate)) {
        Q_EMIT refused(broken                ? QStringLiteral("麦克风出错，没有录下声音。")
                       : take.frames() == 0 ? QStringLiteral("麦克风没有送来任何声音，请检查麦克风。")
                                            : QStringLiteral("录音太短（不到 0.2 秒），没有保存。"));
        return;
    }
    Q_EMIT finished(take);
}

} // namespace orvalen
