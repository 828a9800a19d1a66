// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace orvalen {

// Interleaved signed 16-bit frames at the file's own rate.
struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;

    int bytesPerFrame() const { return channels * int(sizeof(std::int16_t)); }
    friend bool operator==(const PcmFormat &, const PcmFormat &) = default;
};

// Where the player's frames go. Call order (a paced output is fed from the
// player's worker thread, never from two threads at once):
//
//   start(format)            begins a run; the run's frame count starts at 0
//   framesFree() / write()   any number of times; write() takes at most
//                            framesFree() frames and returns how many it took
//   framesHeard()            any time during the run: how many of the frames
//                            written in this run have been heard so far
//   stop()                   ends the run at once; frames not yet heard are
//                            dropped. Safe to call when no run is going.
//
// then start() again for the next run. A paced output hears frames at the
// pace of a real-time clock; an unpaced one hears each frame the moment it is
// written, and the player then renders one position unit per turn of the
// event loop. No method runs the event loop.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    virtual bool start(const PcmFormat &format) = 0;
    virtual void stop() = 0;
    virtual std::int64_t framesFree() const = 0;
    virtual std::int64_t write(const std::int16_t *frames, std::int64_t count) = 0;
    virtual std::int64_t framesHeard() const = 0;
    // No more frames come in this run: an output that holds audio back may
    // now let all of it be heard.
    virtual void endOfInput() {}

    virtual bool isPaced() const = 0;
    // True when the output broke down during a run (the device went away);
    // the player then ends the playback.
    virtual bool hasFailed() const { return false; }
    virtual QString errorString() const { return {}; }
};

// The sound device when the machine has an output, else the silent clock.
std::unique_ptr<AudioOutput> createSystemOutput();

} // namespace orvalen
