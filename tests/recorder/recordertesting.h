// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/appcontext.h"
#include "recorder/recorder.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace orvalen::test {

// The slider and labels of the recorder bar, held as a real slider would
// hold them: the value stays within 0..max.
struct FakeRecorderView : RecorderView {
    int max = 0;
    int value = 0;
    QString elapsed = QStringLiteral("录音控制");
    QString clock;

    int positionSliderValue() const override { return value; }
    void setPositionSliderMaximum(int m) override;
    void setPositionSliderValue(int v) override;
    void setElapsedText(const QString &text) override { elapsed = text; }
    void setClockText(const QString &text) override { clock = text; }
};

struct Pcm {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples; // interleaved
    std::int64_t frames() const { return channels ? std::int64_t(samples.size()) / channels : 0; }
    double seconds() const { return sampleRate ? double(frames()) / sampleRate : 0; }
};

// A 16-bit WAV whose frame i of every channel is sample(i).
bool writeWave(const QString &path, int sampleRate, int channels, std::int64_t frames,
               const std::function<std::int16_t(std::int64_t)> &sample);
Pcm readWave(const QString &path);

// Frequency of the louder tone in frames [from, to) of the first channel,
// counted by rising zero crossings; and its RMS level.
double toneFrequency(const Pcm &pcm, std::int64_t from, std::int64_t to);
double rms(const Pcm &pcm, std::int64_t from, std::int64_t to);

// A format-0 MIDI file that plays one piano note for about a second.
QByteArray oneNoteMidi();

// An AppContext whose AppDir is `folder` with a trailing separator.
AppContext testContext(const QString &folder);

// True when the sound server of the tests answers (a microphone is listed).
bool haveSoundServer();

// While it lives, no file of this process can grow past `bytes`: writes
// fail as they would on a full disk, for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::int64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    std::int64_t m_before = -1;
};

} // namespace orvalen::test
