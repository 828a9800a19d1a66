#include "player/engine/audioplayer.h"

#include "player/engine/enginelog.h"
#include "player/engine/positionunits.h"
#include "player/engine/silentclockoutput.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace orvalen {

namespace {
constexpr std::int64_t kDecodeChunk = 4096;
// Longest wait between two turns of a paced run (feeding the output).
constexpr int kMaxTickMs = 10;
// A paced output whose heard position has not moved for this long while it
// holds unheard audio has stopped; the playback ends instead of hanging.
constexpr qint64 kStallMs = 5000;
} // namespace

AudioPlayer::AudioPlayer(std::unique_ptr<AudioOutput> output, QObject *parent)
    : AudioComponent(parent), m_output(output ? std::move(output) : createSystemOutput())
{
    m_silentClock = dynamic_cast<SilentClockOutput *>(m_output.get()) != nullptr;
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AudioPlayer::pump);
}

AudioPlayer::~AudioPlayer()
{
    m_timer.stop();
    m_output->stop();
}

bool AudioPlayer::failNotOpen()
{
    m_error = QStringLiteral("No sound file is open");
    return false;
}

bool AudioPlayer::Open(const QString &path, const QString &)
{
    Close();
    if (!m_decoder.open(path)) {
        m_error = m_decoder.errorString();
        return false;
    }
    const PcmFormat format = m_decoder.format();
    if (unitAtFrame(m_decoder.lengthFrames(), format.sampleRate) > kMaxPosition) {
        m_decoder.close();
        m_error = QStringLiteral("%1 is longer than the player can address (2 h 46 min)").arg(path);
        return false;
    }
    m_state = State::Stopped;
    m_held = 0;
    m_error.clear();
    return true;
}

bool AudioPlayer::Play()
{
    if (m_state == State::Closed)
        return failNotOpen();
    if (m_state == State::Playing)
        return true;
    return startRun(m_held);
}

bool AudioPlayer::Pause()
{
    if (m_state == State::Closed)
        return failNotOpen();
    if (m_state == State::Playing) {
        m_held = currentFrame();
        endRun();
        m_state = State::Paused;
    }
    return true;
}

bool AudioPlayer::Seek(std::int32_t position)
{
    if (m_state == State::Closed)
        return failNotOpen();
    if (position < 0) {
        m_error = QStringLiteral("Position %1 is before the start").arg(position);
        return false;
    }
    return seekFrame(framesAtUnit(position, m_decoder.format().sampleRate));
}

bool AudioPlayer::SeekMs(qint64 ms)
{
    if (m_state == State::Closed)
        return failNotOpen();
    if (ms < 0) {
        m_error = QStringLiteral("Position %1 ms is before the start").arg(ms);
        return false;
    }
    return seekFrame(framesAtMs(std::min(ms, lengthMs()), m_decoder.format().sampleRate));
}

bool AudioPlayer::seekFrame(std::int64_t frame)
{
    frame = std::min(frame, m_decoder.lengthFrames());
    if (m_state == State::Playing)
        return startRun(frame);
    m_held = frame;
    return true;
}

bool AudioPlayer::Stop()
{
    if (m_state == State::Closed || m_state == State::Stopped)
        return true;
    endRun();
    m_state = State::Stopped;
    m_held = 0;
    Q_EMIT PlaybackEnded();
    return true;
}

void AudioPlayer::Close()
{
    if (m_state == State::Closed)
        return;
    endRun();
    m_decoder.close();
    m_state = State::Closed;
    m_held = 0;
}

bool AudioPlayer::startRun(std::int64_t frame)
{
    endRun();
    const bool wasPlaying = m_state == State::Playing;
    // A run that cannot start leaves the component paused there (if it was
    // playing) so that Stop still ends the playback.
    auto cannotStart = [&](const QString &why) {
        m_error = why;
        m_held = frame;
        if (wasPlaying)
            m_state = State::Paused;
        return false;
    };
    if (!m_decoder.seek(frame))
        return cannotStart(m_decoder.errorString());
    if (!m_output->start(m_decoder.format()))
        return cannotStart(m_output->errorString());
    m_runStart = frame;
    m_written = 0;
    m_nextUnit = unitAtFrame(frame, m_decoder.format().sampleRate);
    m_inputDone = false;
    m_lastHeard = -1;
    m_state = State::Playing;
    m_timer.start(0);
    return true;
}

void AudioPlayer::endRun()
{
    ++m_generation;
    m_timer.stop();
    m_output->stop();
    m_carry.clear();
    m_carryPos = 0;
}

void AudioPlayer::finishRun()
{
    endRun();
    m_state = State::Stopped;
    m_held = 0;
    Q_EMIT PlaybackEnded();
}

std::int64_t AudioPlayer::currentFrame() const
{
    if (m_state != State::Playing)
        return m_held;
    return m_runStart + std::min(m_output->framesHeard(), m_written);
}

void AudioPlayer::feed()
{
    const int channels = m_decoder.format().channels;
    std::int64_t room = m_output->framesFree();
    if (!m_output->isPaced()) // one position unit per turn of the event loop
        room = std::min(room, framesAtUnit(m_nextUnit, m_decoder.format().sampleRate) - (m_runStart + m_written));
    while (room > 0) {
        if (m_carryPos >= m_carry.size()) {
            if (m_inputDone)
                return;
            const std::int64_t want = std::min(room, kDecodeChunk);
            m_carry.resize(std::size_t(want * channels));
            const std::int64_t got = m_decoder.read(m_carry.data(), want);
            m_carry.resize(std::size_t(got * channels));
            m_carryPos = 0;
            if (got < want)
                m_inputDone = true;
            if (got == 0)
                return;
        }
        const auto available = std::int64_t(m_carry.size() - m_carryPos) / channels;
        const std::int64_t taken = m_output->write(m_carry.data() + m_carryPos, std::min(available, room));
        if (taken <= 0)
            return;
        m_carryPos += std::size_t(taken * channels);
        m_written += taken;
        room -= taken;
    }
}

void AudioPlayer::pump()
{
    if (m_state != State::Playing)
        return;
    if (m_inPump) { // a handler is running a nested event loop: never re-enter it
        m_timer.start(kMaxTickMs);
        return;
    }
    const QScopedValueRollback guard(m_inPump, true);
    const std::uint64_t generation = m_generation;
    const int rate = m_decoder.format().sampleRate;

    if (m_output->hasFailed()) {
        m_error = m_output->errorString();
        qCWarning(lcEngine) << "sound output failed:" << m_error;
        finishRun();
        return;
    }
    feed();
    std::int64_t heardFrames = std::min(m_output->framesHeard(), m_written);
    // A device's clock may stop a frame short of the end (rounding of its time).
    const bool allWritten = m_inputDone && m_carryPos >= m_carry.size();
    const bool allHeard = allWritten && heardFrames >= m_written - rate / 1000;
    if (allHeard)
        heardFrames = m_written;
    const std::int64_t heard = m_runStart + heardFrames;
    const std::int64_t reached = unitAtFrame(heard, rate);
    while (m_nextUnit <= reached) {
        Q_EMIT PositionChanged(std::int32_t(m_nextUnit++));
        if (generation != m_generation)
            return; // the handler took over
    }
    if (allHeard) {
        finishRun();
        return;
    }
    if (!m_output->isPaced()) {
        m_timer.start(0);
        return;
    }
    if (heardFrames != m_lastHeard) {
        m_lastHeard = heardFrames;
        m_sinceHeardMoved.start();
    } else if (m_written > heardFrames && m_sinceHeardMoved.elapsed() > kStallMs) {
        m_error = QStringLiteral("The sound output stopped playing");
        qCWarning(lcEngine) << m_error;
        finishRun();
        return;
    }
    const std::int64_t toNext = framesAtUnit(m_nextUnit, rate) - heard;
    const auto ms = int(std::clamp<std::int64_t>((toNext * 1000 + rate - 1) / rate, 1, kMaxTickMs));
    m_timer.start(ms);
}

qint64 AudioPlayer::lengthMs() const
{
    return isOpen() ? msAtFrame(m_decoder.lengthFrames(), m_decoder.format().sampleRate) : 0;
}

qint64 AudioPlayer::positionMs() const
{
    return isOpen() ? msAtFrame(currentFrame(), m_decoder.format().sampleRate) : 0;
}

int AudioPlayer::sampleRate() const
{
    return isOpen() ? m_decoder.format().sampleRate : 0;
}

std::int32_t AudioPlayer::position() const
{
    return isOpen() ? std::int32_t(unitAtFrame(currentFrame(), m_decoder.format().sampleRate)) : 0;
}

std::int32_t AudioPlayer::length() const
{
    return isOpen() ? std::int32_t(unitAtFrame(m_decoder.lengthFrames(), m_decoder.format().sampleRate)) : 0;
}

} // namespace orvalen
