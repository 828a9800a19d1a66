// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/engine/audioplayer.h"

#include "player/engine/enginelog.h"
#include "player/engine/positionunits.h"
#include "player/engine/silentclockoutput.h"

#include <QScopedValueRollback>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace orvalen {

namespace {
constexpr std::int64_t kDecodeChunk = 4096;
// Longest wait between two turns of a paced run (feeding the output).
constexpr int kMaxTickMs = 10;
// A paced output whose heard position has not moved for this long while it
// holds unheard audio has stopped; the playback ends instead of hanging.
constexpr qint64 kStallMs = 5000;
// How often the worker tops the output up.
constexpr int kFeedIntervalMs = 4;

QString tooLongMessage(const QString &path)
{
    return QStringLiteral("%1 is longer than the player can address (2 h 46 min)").arg(path);
}
} // namespace

AudioPlayer::AudioPlayer(std::unique_ptr<AudioOutput> output, QObject *parent)
    : AudioComponent(parent), m_output(std::move(output))
{
    const bool paced = m_output ? m_output->isPaced() : true;
    if (m_output)
        m_silentClock = dynamic_cast<SilentClockOutput *>(m_output.get()) != nullptr;
    else
        m_lookingForOutput = QtConcurrent::run(&createSystemOutput);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AudioPlayer::pump);
    if (paced) {
        m_feederPool.setMaxThreadCount(1);
        m_feeder = QtConcurrent::run(&m_feederPool, [this] { feederLoop(); });
    }
}

AudioPlayer::~AudioPlayer()
{
    m_timer.stop();
    stopFeeder();
    takeOutput();
    m_output->stop();
}

void AudioPlayer::takeOutput() const
{
    if (m_output)
        return;
    m_output = m_lookingForOutput.takeResult();
    m_silentClock = dynamic_cast<SilentClockOutput *>(m_output.get()) != nullptr;
}

bool AudioPlayer::usesSilentClock() const
{
    takeOutput();
    return m_silentClock;
}

AudioOutput *AudioPlayer::output() const
{
    takeOutput();
    return m_output.get();
}

void AudioPlayer::stopFeeder()
{
    if (!m_feeder.isValid() || m_feeder.isFinished())
        return;
    {
        const std::lock_guard lock(m_runMutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_feeder.waitForFinished();
}

void AudioPlayer::feederLoop()
{
    std::unique_lock lock(m_runMutex);
    while (!m_quit) {
        if (!m_feeding) {
            m_wake.wait(lock);
            continue;
        }
        feedLocked(-1);
        // The device holds 80 ms; a few milliseconds between top-ups keeps it
        // full without spinning.
        m_wake.wait_for(lock, std::chrono::milliseconds(kFeedIntervalMs));
    }
}

bool AudioPlayer::failNotOpen()
{
    m_error = m_refusal.isEmpty() ? QStringLiteral("No sound file is open") : m_refusal;
    return false;
}

bool AudioPlayer::longerThanAddressable() const
{
    return unitAtFrame(m_decoder.lengthFrames(), m_decoder.format().sampleRate) > kMaxPosition;
}

bool AudioPlayer::Open(const QString &path, const QString &)
{
    takeOutput();
    Close();
    if (!m_decoder.open(path, AudioDecoder::IndexReading::AllowLater)) {
        m_error = m_decoder.errorString();
        return false;
    }
    if (m_decoder.hasIndex() && longerThanAddressable()) {
        m_decoder.close();
        m_error = tooLongMessage(path);
        return false;
    }
    m_state = State::Stopped;
    m_held = 0;
    m_error.clear();
    m_path = path;
    if (!m_decoder.hasIndex())
        readIndexInBackground(path);
    return true;
}

void AudioPlayer::readIndexInBackground(const QString &path)
{
    const std::uint64_t serial = m_openSerial;
    m_indexJob = QtConcurrent::run(&AudioDecoder::readIndex, path);
    // Delivered on this thread; dropped with the player or for a file closed since.
    m_indexJob.then(this, [this, serial](std::shared_ptr<const PacketScan> scan) {
        if (serial == m_openSerial)
            indexArrived(std::move(scan));
    });
}

void AudioPlayer::indexArrived(std::shared_ptr<const PacketScan> scan)
{
    if (m_state == State::Closed || m_decoder.hasIndex())
        return;
    QString why;
    {
        const std::lock_guard lock(m_runMutex);
        if (!m_decoder.adoptIndex(std::move(scan))) {
            why = m_decoder.errorString();
        } else if (longerThanAddressable()) {
            why = tooLongMessage(m_path);
        } else {
            // Positions past the end were held as asked; now they go to the end.
            const std::int64_t length = m_decoder.lengthFrames();
            m_held = std::min(m_held, length);
            if (m_state == State::Playing) {
                m_runStart = std::min(m_runStart, length);
                m_nextUnit = unitAtFrame(m_runStart, m_decoder.format().sampleRate);
                m_runAskedAt = std::max(m_runAskedAt, HeardClock::now()); // nothing was heard before
            }
        }
    }
    if (!why.isEmpty()) {
        refuse(why);
        return;
    }
    m_wake.notify_all();
}

// The file turned out not to be playable after Open said yes: it is closed as
// if Open had failed, and a playback started meanwhile ends.
void AudioPlayer::refuse(const QString &why)
{
    qCWarning(lcEngine) << "closing" << m_path << ":" << why;
    const bool started = m_state == State::Playing || m_state == State::Paused;
    Close();
    m_error = why;
    m_refusal = why;
    if (started)
        Q_EMIT PlaybackEnded();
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
    // Without the index the end is not known yet: the frame is held as asked
    // and brought to the end when the index arrives.
    if (m_decoder.hasIndex())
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
    m_refusal.clear();
    if (m_state == State::Closed)
        return;
    ++m_openSerial;
    endRun();
    {
        const std::lock_guard lock(m_runMutex);
        m_decoder.close();
    }
    m_state = State::Closed;
    m_held = 0;
}

bool AudioPlayer::setSpeed(double speed)
{
    if (!TimeStretcher::isValidSpeed(speed)) {
        m_error = QStringLiteral("Speed %1 is outside 0.5 to 1.5 in steps of 0.05").arg(speed);
        return false;
    }
    if (std::abs(speed - m_speed) < 1e-9)
        return true;
    const bool playing = m_state == State::Playing;
    const std::int64_t here = currentFrame(); // measured at the old speed
    m_speed = std::round(speed * 20.0) / 20.0;
    return playing ? startRun(here) : true;
}

void AudioPlayer::setEndLimit(std::int32_t position)
{
    m_endLimit = position < 0 ? kNoEndLimit : position;
    if (m_state != State::Playing)
        return;
    // Only the run to come is bounded: audio already fed stays where it is.
    const int rate = m_decoder.format().sampleRate;
    {
        const std::lock_guard lock(m_runMutex);
        if (m_endLimit == kNoEndLimit)
            m_gateFrame = -1;
        else
            m_gateFrame = std::max(framesAtUnit(m_endLimit + 1, rate), m_runStart + m_sourceFed);
    }
    m_wake.notify_all();
}

bool AudioPlayer::startRun(std::int64_t frame)
{
    const auto asked = HeardClock::now();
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
    const PcmFormat format = m_decoder.format();
    {
        const std::lock_guard lock(m_runMutex);
        // Without the index the feeding side seeks once it is there.
        m_seekPending = !m_decoder.hasIndex();
        if (!m_seekPending && !m_decoder.seek(frame))
            return cannotStart(m_decoder.errorString());
        if (!m_output->start(format))
            return cannotStart(m_output->errorString());
        m_runStart = frame;
        m_sourceFed = 0;
        m_outWritten = 0;
        m_inputDone = false;
        m_stretchFlushed = false;
        m_endSignalled = false;
        m_stretching = std::abs(m_speed - 1.0) > 1e-9;
        if (m_stretching)
            m_stretch.reset(format, m_speed);
        // A limit behind the start bounds nothing.
        const std::int64_t gate = m_endLimit == kNoEndLimit ? -1 : framesAtUnit(m_endLimit + 1, format.sampleRate);
        m_gateFrame = gate > frame ? gate : -1;
        m_feeding = m_output->isPaced();
        if (m_feeding)
            feedLocked(-1); // the first audio goes out now, not a turn later
    }
    m_wake.notify_all();
    m_nextUnit = unitAtFrame(frame, format.sampleRate);
    m_lastHeard = -1;
    m_runHeardFrom.reset();
    m_runAskedAt = asked;
    m_state = State::Playing;
    m_timer.start(0);
    return true;
}

void AudioPlayer::endRun()
{
    ++m_generation;
    m_timer.stop();
    const std::lock_guard lock(m_runMutex);
    m_feeding = false;
    m_output->stop();
    m_ready.clear();
    m_readyPos = 0;
}

void AudioPlayer::finishRun()
{
    endRun();
    m_state = State::Stopped;
    m_held = 0;
    Q_EMIT PlaybackEnded();
}

std::int64_t AudioPlayer::sourceHeardLocked(std::int64_t outHeard) const
{
    if (!m_stretching)
        return std::min(outHeard, m_sourceFed);
    return std::min<std::int64_t>(std::llround(double(outHeard) * m_speed), m_sourceFed);
}

std::int64_t AudioPlayer::currentFrame() const
{
    if (m_state != State::Playing)
        return m_held;
    const std::lock_guard lock(m_runMutex);
    return m_runStart + sourceHeardLocked(std::min(m_output->framesHeard(), m_outWritten));
}

bool AudioPlayer::outputDrainedLocked() const
{
    return m_readyPos >= m_ready.size() && (!m_stretching || m_stretch.available() == 0);
}

// A run started before the index was there seeks as soon as it is.
void AudioPlayer::seekOnceIndexedLocked()
{
    if (!m_seekPending || !m_decoder.hasIndex())
        return;
    // A failed seek (the file went away) leaves nothing to read: the run ends.
    m_decoder.seek(m_runStart);
    m_seekPending = false;
}

// Moves audio from the file (through the stretch, when the speed is not 1)
// to the output, as much as the output takes, never past the gate nor past
// sourceBound (a frame of the file; -1 for none).
void AudioPlayer::feedLocked(std::int64_t sourceBound)
{
    seekOnceIndexedLocked();
    if (m_seekPending)
        return;
    const int channels = m_decoder.format().channels;
    for (;;) {
        // What is ready goes out first.
        while (m_readyPos < m_ready.size()) {
            const std::int64_t room = m_output->framesFree();
            if (room <= 0)
                return;
            const auto available = std::int64_t(m_ready.size() - m_readyPos) / channels;
            const std::int64_t taken = m_output->write(m_ready.data() + m_readyPos, std::min(available, room));
            if (taken <= 0)
                return;
            m_readyPos += std::size_t(taken * channels);
            m_outWritten += taken;
        }
        m_ready.clear();
        m_readyPos = 0;
        if (m_stretching && m_stretch.available() > 0) {
            const std::int64_t n = std::min(m_stretch.available(), kDecodeChunk);
            m_ready.resize(std::size_t(n * channels));
            m_ready.resize(std::size_t(m_stretch.take(m_ready.data(), n) * channels));
            continue;
        }
        const std::int64_t at = m_runStart + m_sourceFed;
        std::int64_t want = kDecodeChunk;
        if (m_gateFrame >= 0)
            want = std::min(want, m_gateFrame - at);
        if (sourceBound >= 0)
            want = std::min(want, sourceBound - at);
        if (m_inputDone || want <= 0) {
            const bool atGate = !m_inputDone && m_gateFrame >= 0 && at >= m_gateFrame;
            if ((m_inputDone || atGate) && m_stretching && !m_stretchFlushed) {
                m_stretch.flush(); // lets out the last of the sentence
                m_stretchFlushed = true;
                continue;
            }
            if ((m_inputDone || atGate) && !m_endSignalled) {
                m_output->endOfInput(); // what is queued may all be heard now
                m_endSignalled = true;
            }
            return;
        }
        m_decoded.resize(std::size_t(want * channels));
        const std::int64_t got = m_decoder.read(m_decoded.data(), want);
        m_decoded.resize(std::size_t(got * channels));
        if (got < want)
            m_inputDone = true;
        m_sourceFed += got;
        if (got == 0)
            continue;
        if (m_stretching) {
            m_stretch.put(m_decoded.data(), got);
        } else {
            m_ready.swap(m_decoded);
        }
    }
}

void AudioPlayer::noteHeardFrom(std::int64_t outHeard, std::int64_t outWritten, int rate)
{
    // A device's first reports of a run are coarse (a sink may take a whole
    // block at once, or report the latency before the flush has reached it),
    // so the latest reading of the run's first second counts; a reading
    // pinned at all that was written says nothing of when it was heard.
    const auto now = HeardClock::now();
    if (outHeard <= 0 || outHeard >= outWritten || now - m_runAskedAt > std::chrono::seconds(1))
        return;
    const auto heardFor = std::chrono::duration<double>(double(outHeard) / rate); // at the output's rate
    const auto from = std::max(m_runAskedAt, now - std::chrono::duration_cast<HeardClock::duration>(heardFor));
    if (!m_runHeardFrom || from > *m_runHeardFrom)
        m_runHeardFrom = from;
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
    const bool paced = m_output->isPaced();

    bool waiting = false;
    bool failed = false;
    bool allHeard = false;
    bool gateHeard = false;
    std::int64_t outHeard = 0;
    std::int64_t outWritten = 0;
    std::int64_t sourceHeard = 0;
    {
        const std::lock_guard lock(m_runMutex);
        failed = m_output->hasFailed();
        seekOnceIndexedLocked();
        waiting = m_seekPending;
        if (!failed && !waiting) {
            if (!paced) {
                // One position unit per turn; with a stretch, a little more
                // goes in so that the stretch can let the unit out.
                std::int64_t bound = framesAtUnit(m_nextUnit, rate);
                if (m_stretching)
                    bound += kDecodeChunk;
                feedLocked(bound);
            }
            outWritten = m_outWritten;
            outHeard = std::min(m_output->framesHeard(), outWritten);
            const bool allWritten = m_inputDone && outputDrainedLocked() && (!m_stretching || m_stretchFlushed);
            // A device's clock may stop a frame short of the end (rounding of its time).
            allHeard = allWritten && outHeard >= outWritten - rate / 1000;
            const bool gateWritten = m_gateFrame >= 0 && m_runStart + m_sourceFed >= m_gateFrame
                                     && outputDrainedLocked() && (!m_stretching || m_stretchFlushed);
            gateHeard = gateWritten && outHeard >= outWritten - rate / 1000;
            sourceHeard = (allHeard || gateHeard) ? m_sourceFed : sourceHeardLocked(outHeard);
            if (allHeard || gateHeard)
                outHeard = outWritten;
        }
    }
    if (waiting && !failed) {
        // Nothing is heard before the index is there, so nothing is told.
        m_timer.start(kMaxTickMs);
        return;
    }
    if (failed) {
        m_error = m_output->errorString();
        qCWarning(lcEngine) << "sound output failed:" << m_error;
        // Told before the end of the playback, so that the end is not taken
        // for the end of the file.
        endRun();
        Q_EMIT OutputLost(m_error);
        if (m_state == State::Playing && generation + 1 == m_generation)
            finishRun();
        return;
    }
    noteHeardFrom(outHeard, outWritten, rate);
    const std::int64_t heard = m_runStart + sourceHeard;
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
    if (gateHeard) {
        // Nobody stopped at the limit: it is lifted and the run goes on.
        {
            const std::lock_guard lock(m_runMutex);
            m_gateFrame = -1;
            m_endSignalled = false;
            m_stretchFlushed = false;
        }
        m_wake.notify_all();
    }
    if (!paced) {
        m_timer.start(0);
        return;
    }
    if (outHeard != m_lastHeard) {
        m_lastHeard = outHeard;
        m_sinceHeardMoved.start();
    } else if (outWritten > outHeard && m_sinceHeardMoved.elapsed() > kStallMs) {
        m_error = QStringLiteral("The sound output stopped playing");
        qCWarning(lcEngine) << m_error;
        finishRun();
        return;
    }
    const std::int64_t toNext = framesAtUnit(m_nextUnit, rate) - heard;
    const double outPerSource = m_stretching ? 1.0 / m_speed : 1.0;
    const auto ms = int(std::clamp<std::int64_t>(std::int64_t(std::ceil(double(toNext) * outPerSource * 1000.0 / rate)),
                                                 1, kMaxTickMs));
    m_timer.start(ms);
}

std::int64_t AudioPlayer::lengthFrames() const
{
    if (m_decoder.hasIndex())
        return m_decoder.lengthFrames();
    return m_decoder.lengthOf(*m_indexJob.result()); // waits for the worker
}

// The current frame, brought to the end of the file; waits for the index
// only for a frame past the start that may lie past the end.
std::int64_t AudioPlayer::shownFrame() const
{
    const std::int64_t frame = currentFrame();
    if (m_decoder.hasIndex() || frame == 0)
        return frame;
    return std::min(frame, lengthFrames());
}

qint64 AudioPlayer::lengthMs() const
{
    return isOpen() ? msAtFrame(lengthFrames(), m_decoder.format().sampleRate) : 0;
}

qint64 AudioPlayer::positionMs() const
{
    return isOpen() ? msAtFrame(shownFrame(), m_decoder.format().sampleRate) : 0;
}

int AudioPlayer::sampleRate() const
{
    return isOpen() ? m_decoder.format().sampleRate : 0;
}

std::int32_t AudioPlayer::position() const
{
    return isOpen() ? std::int32_t(unitAtFrame(shownFrame(), m_decoder.format().sampleRate)) : 0;
}

std::int32_t AudioPlayer::length() const
{
    return isOpen() ? std::int32_t(unitAtFrame(lengthFrames(), m_decoder.format().sampleRate)) : 0;
}

} // namespace orvalen
