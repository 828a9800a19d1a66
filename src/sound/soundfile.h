// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

// The format constants (SF_FORMAT_*) are part of this interface.
#ifdef _WIN32
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#include <windows.h>
#endif
#include <sndfile.h>

#include <cstdint>

namespace orvalen {

// A sound file's layout: rate, channels, libsndfile's major | subtype
// format, and its length in frames (as its header gives it, when read).
struct SoundFormat {
    int sampleRate = 0;
    int channels = 0;
    int format = 0;
    std::int64_t frames = 0;
};

// One sound file open through libsndfile, closed when it goes out of scope.
// Paths may hold any characters (Chinese names included) on every platform.
// Writes go through the file's own descriptor, so a failed write keeps the
// system's reason (a full disk, a file-size limit) instead of the encoder's
// own text. Not shared between threads.
class SoundFile {
public:
    SoundFile() = default;
    SoundFile(const SoundFile &) = delete;
    SoundFile &operator=(const SoundFile &) = delete;
    ~SoundFile();

    // False with errorString() set when the file cannot be opened.
    bool openRead(const QString &path);
    // Creates or truncates `path`; `format.frames` is not used.
    bool openWrite(const QString &path, const SoundFormat &format);

    bool isOpen() const { return m_file != nullptr; }
    const SoundFormat &format() const { return m_format; }

    // Frames read (interleaved); 0 at the end or on an error.
    std::int64_t readFrames(std::int16_t *frames, std::int64_t count);
    std::int64_t readFrames(int *frames, std::int64_t count);
    // Whether all `count` frames were taken; on failure errorString() says why.
    bool writeFrames(const std::int16_t *frames, std::int64_t count);
    bool writeFrames(const int *frames, std::int64_t count);

    // Brings the header up to date, so the file can be read while it is written.
    void updateHeader();
    // Writes what is held and asks the system to put it on the disk.
    void sync();
    // Finishes the file. False when something written did not reach it
    // (errorString() says why); true when nothing was open.
    bool close();

    // Why the last open, write or close failed, in the learner's language
    // where it is the system's reason.
    QString errorString() const { return m_error; }

    // Whether libsndfile can write `format` at all.
    static bool canWrite(const SoundFormat &format);

private:
    struct Sink;
    void noteWriteFailure();

    SNDFILE *m_file = nullptr;
    Sink *m_sink = nullptr; // the descriptor of a file open for writing
    SoundFormat m_format;
    QString m_error;
};

} // namespace orvalen
