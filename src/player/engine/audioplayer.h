#pragma once

#include "player/audiocomponent.h"
#include "player/engine/audiodecoder.h"
#include "player/engine/audiooutput.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvalen {

// The audio player component: one sound file at a time, decoded with FFmpeg
// (MP3, WAV, and the sound track of anything else it reads), positions in
// units of 10 ms, exact to the frame (see AudioDecoder).
//
// Threading: the component lives and works on the thread that owns it, the
// user-interface thread; there is no worker thread. Decoding a few
// milliseconds of audio is cheap, so a single-shot timer does it in small
// steps: each turn tops up the output, reads how much of the audio has been
// heard, and emits PositionChanged once for every position unit reached, in
// order, from the first unit of a run on. With a paced output (device, silent
// clock) the timer is set for the moment the next unit will be heard; with
// the unpaced WAV output each turn renders exactly one unit, so a handler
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
class AudioPlayer final : public AudioComponent {
    Q_OBJECT
public:
    enum class State { Closed, Stopped, Playing, Paused };

    // Takes the output; without one, the sound device when the machine has a
    // sound output, else the silent clock.
    explicit AudioPlayer(std::unique_ptr<AudioOutput> output = {}, QObject *parent = nullptr);
    ~AudioPlayer() override;

    // The second argument is accepted and ignored. Fails for a missing,
    // unreadable, empty or undecodable file, a folder, and a file longer than
    // the last position unit (999999, 2 h 46 min).
    bool Open(const QString &path, const QString &options = {}) override;
    bool Play() override;
    bool Pause() override;
    // Positions past the end go to the end; negative ones fail.
    bool Seek(std::int32_t position) override;
    bool Stop() override;
    void Close() override;

    bool isOpen() const override { return m_state != State::Closed; }
    QString errorString() const override { return m_error; }

    State state() const { return m_state; }
    // Plays nothing, at real-time pace: the machine has no sound output.
    bool usesSilentClock() const { return m_silentClock; }
    AudioOutput *output() const { return m_output.get(); }

    // Millisecond access for the voice recorder, on the same frame-exact
    // positions.
    bool SeekMs(qint64 ms);
    qint64 lengthMs() const;
    qint64 positionMs() const;
    int sampleRate() const;

    // The position heard (or held), and the last position of the file.
    std::int32_t position() const;
    std::int32_t length() const;

private:
    bool failNotOpen();
    bool seekFrame(std::int64_t frame);
    bool startRun(std::int64_t frame);
    void endRun();
    void finishRun();
    void pump();
    void feed();
    std::int64_t currentFrame() const;

    std::unique_ptr<AudioOutput> m_output;
    bool m_silentClock = false;
    AudioDecoder m_decoder;
    State m_state = State::Closed;
    QString m_error;
    std::int64_t m_held = 0; // frame held while not playing

    // The run going on while playing: it began at frame m_runStart, and
    // m_written frames of it went to the output.
    std::int64_t m_runStart = 0;
    std::int64_t m_written = 0;
    std::int64_t m_nextUnit = 0; // first unit not yet notified
    bool m_inputDone = false;
    std::vector<std::int16_t> m_carry; // decoded, not yet taken by the output
    std::size_t m_carryPos = 0;
    std::int64_t m_lastHeard = -1;
    QElapsedTimer m_sinceHeardMoved;

    std::uint64_t m_generation = 0;
    bool m_inPump = false;
    QTimer m_timer;
};

} // namespace orvalen
