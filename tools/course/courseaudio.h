// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "mp3header.h"
#include "sndfileio.h"

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace orvalen::course {

// The course audio is mono at the rate of the bundled voices; 16 kHz carries
// speech fully and keeps the files small.
inline constexpr int kCourseRate = 16000;

// The position unit: 10 ms, i.e. 100 units per second.
inline constexpr int kUnitsPerSecond = 100;
inline constexpr int64_t kMaxUnits = 999999;
inline constexpr int64_t kUnitSamples = kCourseRate / kUnitsPerSecond;

// Nearest position unit of a sample index at kCourseRate.
inline int64_t unitsOfSample(int64_t sample)
{
    return (sample * kUnitsPerSecond + kCourseRate / 2) / kCourseRate;
}

// A voice that can read a course, by the name `build --voice` takes.
struct VoiceChoice {
    const char *name;
    const char *description; // one line for the command's help
};

// Every voice, "alternate" (the courses' own) first.
const std::vector<VoiceChoice> &voiceChoices();
bool isVoiceName(const QString &name);
inline QString defaultVoice()
{
    return QStringLiteral("alternate");
}

// The voices that read a course. "alternate" is the courses' own: a female
// American voice (Festival's HTS voice) and a male one (flite's rms) taking
// turns by topic group. Of the voices Debian offers these two were heard best
// by a speech recognizer (orvalen-course check); the single voices are there
// to measure that again. Every voice is slowed a little for learners.
class Voices {
public:
    // `name` is one of voiceChoices(); an unknown name reads as "alternate".
    explicit Voices(const QString &name = defaultVoice());
    ~Voices();
    Voices(const Voices &) = delete;
    Voices &operator=(const Voices &) = delete;

    // Speaks ahead, in one run, every text a voice is slow to start for;
    // speak() then only reads the result. False with `error` set when that
    // voice cannot be run.
    bool prepare(const std::vector<std::pair<QString, int>> &textsAndGroups, QString *error);

    // Speaks `english` with the voice of topic group `group`: mono samples in
    // [-1, 1] at kCourseRate. Empty with `error` set when the voice failed,
    // empty alone when it produced no sound.
    std::vector<float> speak(const QString &english, int group, QString *error);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

struct RecordingInfo {
    int64_t frames = 0;
    int rate = 0;
    int channels = 0;

    int64_t samplesAtCourseRate() const { return rate > 0 ? frames * kCourseRate / rate : 0; }
};

// What libsndfile reports about a recording, without reading its samples.
// False with `error` set when the file is missing or not a readable sound.
bool probeRecording(const QString &path, RecordingInfo *info, QString *error);

// The recording as mono samples at kCourseRate (channels are averaged, other
// rates resampled). False with `error` set when it cannot be read.
bool readRecording(const QString &path, std::vector<float> *samples, QString *error);

// Cuts the near-silence off both ends of a sentence down to a short margin,
// brings it to an even loudness and fades its edges, so every pause is true
// silence of a known length. A sentence with nothing audible becomes empty.
void shapeSentence(std::vector<float> &samples);

// The silence after a sentence of `speechSamples`: time to repeat it aloud.
int64_t pauseSamples(int64_t speechSamples);

// How far ahead of a sentence's first sound the mark before it sits. A
// sentence plays from mark to mark, so this is the silence heard before its
// first word: short enough to sound at once, long enough that a soft onset
// the level threshold missed (an "f", a breath) is not cut, and that the
// player's start does not land on a word.
inline constexpr int64_t kLeadSamples = kCourseRate * 150 / 1000;

// A soft start ("I", "h", "f", "wh") can stay far below the sentence's voice
// for a while: the mark moves that much closer to the sentence (never into
// it), so no more than this passes from the mark to the voice.
inline constexpr int64_t kMostBeforeVoiceSamples = kCourseRate * 180 / 1000;

// The lead to leave before a shaped sentence: kLeadSamples, less whatever
// its soft start would add past kMostBeforeVoiceSamples before its voice
// (the first 10 ms within 30 dB of its loudest 10 ms).
int64_t leadBefore(const std::vector<float> &shaped);

// The mark (position units) `lead` samples before the end of a pause that
// starts at sample `pauseStart`, where the next sentence begins: the pause
// for repeating then follows the sentence it belongs to. Adjusts `pause` by
// less than a unit so the lead stays exact.
int64_t markBeforeNextSentence(int64_t pauseStart, int64_t *pause, int64_t lead = kLeadSamples);

// The silence before the first sentence.
inline constexpr int64_t kLeadInSamples = kCourseRate * 3 / 10;

// Writes mono MP3 at kCourseRate through libsndfile (CBR, with the LAME
// gapless header that libsndfile writes once the file is closed).
class Mp3Writer {
public:
    // `device` is open for reading and writing and stays open past finish().
    bool open(QIODevice &device, QString *error);
    bool write(const float *samples, int64_t count, QString *error);
    bool writeSilence(int64_t count, QString *error);
    // Closes the encoder and checks the gapless header it left in the file.
    bool finish(QString *error);
    int64_t written() const { return m_written; }
    GaplessInfo gapless() const { return m_gapless; }

private:
    QIODevice *m_device = nullptr;
    SndfileHandle m_file;
    int64_t m_written = 0;
    GaplessInfo m_gapless;
};

// A silent 16-bit mono WAV of `seconds` at `rate`, written to `device`.
bool writeSilentWav(QIODevice &device, double seconds, int rate, QString *error);

} // namespace orvalen::course
