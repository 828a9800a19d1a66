// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/engine/audiooutput.h"
#include "sound/soundfile.h"

#include <QString>

#include <vector>

namespace orvalen {

// Writes exactly the frames that would be heard into a 16-bit WAV file, as
// fast as the player renders them (unpaced). Every run goes on at the end of
// the same file, so a sequence of plays leaves their audio back to back. The
// file is created at the first start(); a later run in another format fails.
// The header is brought up to date at every stop(), so the file can be read
// while the output lives.
class WavFileOutput final : public AudioOutput {
public:
    explicit WavFileOutput(QString path);
    ~WavFileOutput() override;

    bool start(const PcmFormat &format) override;
    void stop() override;
    std::int64_t framesFree() const override;
    std::int64_t write(const std::int16_t *frames, std::int64_t count) override;
    std::int64_t framesHeard() const override { return m_runFrames; }
    bool isPaced() const override { return false; }
    bool hasFailed() const override { return m_failed; }
    QString errorString() const override { return m_error; }

    const QString &path() const { return m_path; }
    // Frames in the file so far, over all runs.
    std::int64_t framesWritten() const { return m_totalFrames; }
    // Finishes the file; a later start() starts it afresh.
    void close();

private:
    void flush();

    QString m_path;
    SoundFile m_file;
    PcmFormat m_format;
    bool m_running = false;
    bool m_failed = false;
    QString m_error;
    std::int64_t m_runFrames = 0;
    std::int64_t m_totalFrames = 0;
    std::vector<std::int16_t> m_buffer; // written in blocks, not one unit at a time
};

} // namespace orvalen
