// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orvalen {

// What the recorder needs to know about a wave file: enough to record into
// it in its own format and to write it back.
struct WaveInfo {
    int sampleRate = 0;
    int channels = 0;
    int format = 0; // libsndfile major | subtype of the file
    std::int64_t frames = 0;

    std::int64_t lengthMs() const;
    std::int64_t frameAtMs(std::int64_t ms) const; // nearest frame, within the file
};

// Reads the header of a WAV file (RIFF, WAVEX or RF64). Anything else,
// including a zero-byte or truncated file, gives nothing and the reason.
std::optional<WaveInfo> probeWave(const QString &path, QString *error);

// Writes to `target` the frames of `base` before `insertFrame`, then the raw
// take (16-bit little-endian, interleaved, `format.channels` channels), then
// the rest of `base`. An empty `base` stands for no audio. The target gets the
// base's own format where that can be written, 16-bit PCM otherwise. At most
// `takeFrames` of the take are used (all for a negative value); a take cut
// off mid-frame (a crash) is read up to its last whole frame. Gives the
// number of frames written, or nothing and the reason.
std::optional<std::int64_t> writeWithTake(const QString &base, const WaveInfo &format, std::int64_t insertFrame,
                                          const QString &takeRaw, std::int64_t takeFrames, const QString &target,
                                          QString *error);

// A 16-bit PCM WAV written frame block by frame block (the MIDI render).
class WaveWriter {
public:
    WaveWriter() = default;
    WaveWriter(const WaveWriter &) = delete;
    WaveWriter &operator=(const WaveWriter &) = delete;
    ~WaveWriter();

    bool open(const QString &path, int sampleRate, int channels, QString *error);
    bool write(const std::int16_t *interleaved, std::int64_t frames);
    bool close();

private:
    void *m_file = nullptr; // SNDFILE*
};

// Copies `source` to `target` so that `target` holds either its old content
// or the whole new one, never a part (written beside it, then renamed over).
// The reason is given in the learner's language.
bool copyFileAtomically(const QString &source, const QString &target, QString *error);

} // namespace orvalen
