// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/audiocomponent.h"
#include "player/engine/audiodecoder.h"
#include "player/engine/audiooutput.h"
#include "player/engine/timestretcher.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvalen {

// The audio player component: one sound file at a time, decoded with FFmpeg
// (MP3, WAV, and the sound track of anything else it reads), positions in
// units of 10 ms, exact to the frame (see AudioDecoder).
//
// Threading: the component's operations and notifications belong to the
// thread that owns it, the user-interface thread. With a paced output (the
// sound device, the silent clock) a worker thread decodes and feeds the
// output, so a busy window is never heard; a single-shot timer on the owning
// thread reads how much has been heard and emits PositionChanged once for
// every position unit reached, in order. With the unpaced WAV output there is
// no worker: each turn of the timer renders exactly one unit, so a handler
// that pauses stops the rendering right at the position it was told.
//
// Notifications come only from that timer, never from inside an operation,
// so a PositionChanged handler may call any operation without being
// re-entered; every operation starts a new generation of playback, and
// nothing of the old one is delivered after it. PlaybackEnded comes at the
// end of the file, when the output breaks down, and synchronously inside Stop
// while a file is playing or paused; never from Pause or Close.
//
// Held position: Open and Stop put it at the start; Pause keeps the position
// heard at that moment; Seek while paused or stopped moves it; Play plays on
// from it. After the end of the file the component is stopped at the start.
// Play, Pause and Seek without an open file fail and sound nothing; Stop and
// Close without one do nothing and succeed.
//
// A long MP3 whose packet index was not read ahead opens without it: Open
// checks on the calling thread that the file decodes, and the index is read
// on a worker. Until it is there, Play and Seek are taken as usual, but the
// run waits for it on the feeding side (nothing is heard or told before the
// first frame is known exactly), so positions and samples are the same as
// with the index at hand. When the index shows a file longer than the last
// position unit (or one that cannot be indexed), the component closes it:
// errorString() says why, later operations fail with that reason, and a
// playback started meanwhile ends (PlaybackEnded, from the event that brings
// the index, never inside an operation) without a position told.
// Only the extras beyond the component's interface that need the exact
// length (length(), lengthMs(), SeekMs(), and position() of a held position
// past the start) wait for the index on the calling thread.
//
// Speed: 0.5 to 1.5 without a change of pitch. Positions stay in the file's
// own time. An end limit keeps the output from receiving anything past the
// first unit after it, so a sentence ends where it ends even through a
// device's buffer.
class AudioPlayer final : public AudioComponent {
    Q_OBJECT
public:
    static constexpr std::int64_t kNoEndLimit = -1;
    enum class State { Closed, Stopped, Playing, Paused };

    // Takes the output; without one, the sound device when the machine has a
    // sound output, else the silent clock (both paced).
    explicit AudioPlayer(std::unique_ptr<AudioOutput> output = {}, QObject *parent = nullptr);
    ~AudioPlayer() override;

    // Reads the packet index of a long file on a worker thread now, so that
    // when it is opened later its first play need not wait for the index.
    static void prefetch(const QString &path) { AudioDecoder::prefetch(path); }

    // The second argument is accepted and ignored. Fails for a missing,
    // unreadable, empty or undecodable file, a folder, and a file longer than
    // the last position unit (999999, 2 h 46 min) whose length is known at
    // once (any file but a long MP3 not read ahead: see above).
    bool Open(const QString &path, const QString &options = {}) override;
    bool Play() override;
    bool Pause() override;
    // Positions past the end go to the end; negative ones fail.
    bool Seek(std::int32_t position) override;
    bool Stop() override;
    void Close() override;

    bool isOpen() const override { return m_state != State::Closed; }
    QString errorString() const override { return m_error; }

    // Speeds from 0.5 to 1.5 in steps of 0.05; another value is refused.
    // While playing, the change is heard from the current position on.
    bool setSpeed(double speed);
    double speed() const { return m_speed; }
    void setEndLimit(std::int32_t position) override;

    State state() const { return m_state; }
    // False while the open file's packet index is still being read.
    bool hasIndex() const { return m_decoder.hasIndex(); }
    // Plays nothing, at real-time pace: the machine has no sound output.
    bool usesSilentClock() const;
    AudioOutput *output() const;

    // Millisecond access for the voice recorder, on the same frame-exact
    // positions.
    bool SeekMs(qint64 ms);
    qint64 lengthMs() const;
    qint64 positionMs() const;
    int sampleRate() const;

    // The position heard (or held), and the last position of the file.
    std::int32_t position() const;
    std::int32_t length() const;

    // When the first frame of the current (or last) run of playback was
    // heard, on the steady clock, from how much of it the output says has
    // been heard, so the output's latency is in it; nothing before that.
    // A recording made while the learner listens is lined up by it.
    using HeardClock = std::chrono::steady_clock;
    std::optional<HeardClock::time_point> runHeardFrom() const { return m_runHeardFrom; }

private:
    bool failNotOpen();
    void readIndexInBackground(const QString &path);
    void indexArrived(std::shared_ptr<const PacketScan> scan);
    void refuse(const QString &why);
    bool longerThanAddressable() const;
    std::int64_t lengthFrames() const;
    std::int64_t shownFrame() const;
    bool seekFrame(std::int64_t frame);
    bool startRun(std::int64_t frame);
    void endRun();
    void finishRun();
    void pump();
    void noteHeardFrom(std::int64_t outHeard, std::int64_t outWritten, int rate);
    void seekOnceIndexedLocked();
    void feedLocked(std::int64_t sourceBound);
    bool outputDrainedLocked() const;
    std::int64_t sourceHeardLocked(std::int64_t outHeard) const;
    std::int64_t currentFrame() const;
    void feederLoop();
    void stopFeeder();

    // The system's output is looked for on a worker thread (asking the sound
    // server takes a while), so that the window need not wait; the first
    // operation that needs it takes it.
    void takeOutput() const;
    mutable QFuture<std::unique_ptr<AudioOutput>> m_lookingForOutput;
    mutable std::unique_ptr<AudioOutput> m_output;
    mutable bool m_silentClock = false;
    AudioDecoder m_decoder;
    State m_state = State::Closed;
    QString m_error;
    QString m_path;
    QString m_refusal; // why the component closed the file itself
    // The index read on a worker; each opening gets a serial, so that the
    // index of a file opened before is never taken.
    QFuture<std::shared_ptr<const PacketScan>> m_indexJob;
    std::uint64_t m_openSerial = 0;
    std::int64_t m_held = 0; // frame held while not playing
    double m_speed = 1.0;
    std::int64_t m_endLimit = kNoEndLimit; // unit

    // The run going on while playing, shared with the feeder under m_runMutex.
    // It began at source frame m_runStart; m_sourceFed frames of the file went
    // into it and m_outWritten frames (stretched) went to the output.
    mutable std::mutex m_runMutex;
    std::condition_variable m_wake;
    bool m_feeding = false;     // the feeder works on the run
    bool m_seekPending = false; // the run waits for the index to seek to m_runStart
    bool m_quit = false;
    std::int64_t m_runStart = 0;
    std::int64_t m_sourceFed = 0;
    std::int64_t m_outWritten = 0;
    std::int64_t m_gateFrame = -1; // no frame at or past it is fed; -1: none
    bool m_inputDone = false;
    bool m_stretchFlushed = false;
    bool m_endSignalled = false;
    std::vector<std::int16_t> m_decoded;
    std::vector<std::int16_t> m_ready; // ready for the output, not yet taken
    std::size_t m_readyPos = 0;
    TimeStretcher m_stretch;
    bool m_stretching = false;

    std::optional<HeardClock::time_point> m_runHeardFrom;
    HeardClock::time_point m_runAskedAt;
    std::int64_t m_nextUnit = 0; // first unit not yet notified
    std::int64_t m_lastHeard = -1;
    QElapsedTimer m_sinceHeardMoved;

    std::uint64_t m_generation = 0;
    bool m_inPump = false;
    QTimer m_timer;
    // The feeder's loop runs as long as the player, in a pool of its own so
    // it never holds a thread of the global one.
    QThreadPool m_feederPool;
    QFuture<void> m_feeder;
};

} // namespace orvalen
