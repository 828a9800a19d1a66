// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "importfixture.h"

#include "courseaudio.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <flite.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <random>

extern "C" {
// These are the flite voice registration functions, declared by hand with C linkage. Passing a
// null directory to them further down uses each voice as built.
cst_voice *register_cmu_us_slt(const char *voxdir);
cst_voice *register_cmu_us_rms(const char *voxdir);
void unregister_cmu_us_slt(cst_voice *voice);
void unregister_cmu_us_rms(cst_voice *voice);
}

namespace orvalen::test {

namespace {

// Written for these tests: everyday sentences with few words in common.
const char *const kSentences[] = {
    "The kettle is boiling in the kitchen.",
    "Please close the window before you leave.",
    "My brother plays the violin every evening.",
    "We missed the last bus home last night.",
    "Could you tell me where the library is?",
    "The weather forecast promised heavy rain.",
    "She bought three oranges at the market.",
    "Our teacher gave us a difficult test today.",
    "I usually drink green tea after lunch.",
    "The children are building a snowman outside.",
    "He forgot his umbrella on the train.",
    "Turn left at the second traffic light.",
    "This museum opens at nine in the morning.",
    "My grandmother grows tomatoes in her garden.",
    "The meeting has been moved to Thursday.",
    "Would you like some more rice?",
    "Our flight was delayed by two hours.",
    "The dog is sleeping under the table.",
    "I have lived in this city for five years.",
    "Can you speak a little more slowly?",
    "The doctor told me to rest for a week.",
    "They are painting the house bright yellow.",
    "Do not forget to water the flowers.",
    "The concert starts at half past seven.",
    "My phone battery is almost empty.",
    "We walked along the river after dinner.",
    "The shop on the corner sells fresh bread.",
    "I am looking for a present for my mother.",
    "The students cleaned the classroom together.",
    "Please write your name at the top of the page.",
    "The baby laughed when the cat jumped.",
    "Mountains look blue from far away.",
    "How much does this jacket cost?",
    "The river froze during the cold winter.",
    "He practises the piano for an hour each day.",
    "We should plant more trees in the park.",
    "The waiter brought us two cups of coffee.",
    "My sister is studying chemistry at university.",
    "The old bridge was repaired last summer.",
    "Let us meet in front of the cinema.",
};
// Spoken but not in the text.
const char *const kExtra = "A yellow kite flew high above the beach.";
// The number of text sentences, found from the array's size.
constexpr int kCount = int(sizeof kSentences / sizeof *kSentences);
// Index of the text sentence that is left out of the first round of audio.
constexpr int kMissing = 17;    // in the text, not spoken
// The extra sentence, which only the audio has, is spoken right after this text index in the first
// round.
constexpr int kExtraAfter = 28; // spoken after this sentence

// Owns the two flite voices for its lifetime. flite_init must run before they are registered, and
// the destructor unregisters both.
class Speaker {
public:
    Speaker()
    {
        flite_init();
        m_voices[0] = register_cmu_us_slt(nullptr);
        m_voices[1] = register_cmu_us_rms(nullptr);
    }
    ~Speaker()
    {
        unregister_cmu_us_slt(m_voices[0]);
        unregister_cmu_us_rms(m_voices[1]);
    }

    // voice % 2 alternates the two voices. Each 16-bit sample is divided by 32768 to give a float
    // in [-1, 1), and the course tool's shapeSentence is then applied. A failed synthesis returns
    // no samples.
    std::vector<float> speak(const char *text, int voice)
    {
        cst_wave *wave = flite_text_to_wave(text, m_voices[voice % 2]);
        std::vector<float> samples;
        if (!wave)
            return samples;
        // Both voices speak at the course rate, 16 kHz.
        samples.resize(size_t(cst_wave_num_samples(wave)));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(wave->samples[i]) / 32768.0f;
        delete_wave(wave);
        course::shapeSentence(samples);
        return samples;
    }

private:
    cst_voice *m_voices[2] = {};
};

// Formats milliseconds as SRT time: 3723450 gives 01:02:03,450. Hours are not wrapped at 24.
QString srtTime(std::int64_t ms)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// Writes mono 16-bit PCM at the course rate. It returns true only when every sample was written,
// and the file is closed either way.
bool writeWav(const QString &path, const std::vector<float> &samples)
{
    SF_INFO info{};
    info.samplerate = course::kCourseRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const bool ok = sf_write_float(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
    sf_close(file);
    return ok;
}

// Chords as a course's intro plays them, each struck and fading, as loud as
// speech; the last fades out `kMusicTailMs` before the first sentence, too
// short a gap for a pause between sentences.
constexpr int kMusicTailMs = 150;

std::vector<float> musicIntro(double seconds, int rate)
{
    static const double chords[][3] = {
        {261.63, 329.63, 392.00}, {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66}};
    constexpr double kChordSeconds = 0.8;
    std::vector<float> music(size_t(seconds * rate), 0.0f);
    const size_t perChord = size_t(kChordSeconds * rate);
    for (size_t i = 0; i < music.size(); ++i) {
        const double *chord = chords[(i / perChord) % 4];
        const double t = double(i % perChord) / rate;
        const double untilEnd = double(music.size() - i) / rate;
        const double envelope = std::min(1.0, t / 0.02) * std::exp(-1.5 * t) * std::min(1.0, untilEnd / 0.3);
        double sample = 0;
        for (int note = 0; note < 3; ++note)
            for (int harmonic = 1; harmonic <= 3; ++harmonic)
                sample += std::sin(2 * M_PI * chord[note] * harmonic * double(i) / rate) / harmonic;
        music[i] = float(0.12 * envelope * sample);
    }
    // The silent tail is rate · 150 / 1000 samples, which is 2400 at 16 kHz.
    music.resize(music.size() + size_t(rate * kMusicTailMs / 1000), 0.0f);
    return music;
}

} // namespace

// Edges are excluded: a unit equal to one sentence's end or the next one's start is not inside.
// This relies on `spoken` being in audio order, as makeImportFixture appends it.
bool ImportFixture::insidePause(std::int64_t unit) const
{
    for (size_t k = 0; k + 1 < spoken.size(); ++k)
        if (unit > spoken[k].end && unit < spoken[k + 1].start)
            return true;
    return false;
}

// Returns the first match. The extra sentence has index −1, so a text line never finds it.
const SpokenSentence *ImportFixture::spokenOf(int textIndex) const
{
    for (const SpokenSentence &s : spoken)
        if (s.textIndex == textIndex)
            return &s;
    return nullptr;
}

// Walks the items in order. A text sentence that the audio does hold but that the import gave no
// audio counts as missed, unless it is the sentence left out of the audio. Each item with audio
// after the first marks one boundary at its start; a boundary outside every true pause is counted
// by whether either side is flagged.
BoundaryTable boundaryTable(const orvalen::import::ImportItems &items, const ImportFixture &fixture)
{
    BoundaryTable table;
    const orvalen::import::ImportItem *before = nullptr;
    for (const auto &item : items) {
        if (item.sentence >= 0 && item.sentence != fixture.missingFromAudio && !item.hasAudio()
            && fixture.spokenOf(item.sentence))
            ++table.sentencesMissed;
        if (!item.hasAudio())
            continue;
        if (before) {
            ++table.boundaries;
            if (fixture.insidePause(item.start)) {
                ++table.inside;
            } else {
                (before->flagged() || item.flagged() ? table.wrongFlagged : table.wrongUnflagged) += 1;
                table.wrong << QStringLiteral("%1 (%2 | %3)").arg(item.start).arg(before->english, item.english);
            }
        }
        before = &item;
    }
    return table;
}

QString PauseTable::text() const
{
    return QStringLiteral("%1 of %2 within 20 ms, %3 of %2 inside the true pause, %4 inside a sentence")
        .arg(near)
        .arg(truePauses)
        .arg(inside)
        .arg(inSentence);
}

// Sorts a copy of the spoken sentences by start. Each gap between neighbours is one true pause; it
// is "near" if some found pause has both edges within 2 units of it, and "inside" if some found
// pause's middle lies strictly within it. Found pauses whose middle is in no gap, lead-in and tail
// included, count as inSentence.
PauseTable pauseTable(const std::vector<std::pair<std::int64_t, std::int64_t>> &pauses, const ImportFixture &fixture)
{
    constexpr std::int64_t kNearUnits = 2; // 20 ms
    std::vector<SpokenSentence> spoken = fixture.spoken;
    std::sort(spoken.begin(), spoken.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
    PauseTable table;
    for (size_t k = 0; k + 1 < spoken.size(); ++k) {
        const std::int64_t from = spoken[k].end;
        const std::int64_t to = spoken[k + 1].start;
        ++table.truePauses;
        bool near = false;
        bool inside = false;
        for (const auto &[start, end] : pauses) {
            near = near || (std::abs(start - from) <= kNearUnits && std::abs(end - to) <= kNearUnits);
            // The middle is rounded down: [300, 341] gives 320.
            const std::int64_t middle = (start + end) / 2;
            inside = inside || (middle > from && middle < to);
        }
        table.near += near ? 1 : 0;
        table.inside += inside ? 1 : 0;
    }
    for (const auto &[start, end] : pauses)
        if (!fixture.insidePause((start + end) / 2))
            ++table.inSentence;
    return table;
}

ImportFixture makeImportFixture(const QString &dir, const FixtureOptions &options)
{
    ImportFixture fixture;
    // The missing sentence exists only when all sentences are used or the limit goes past index
    // 17. With 17 sentences (indices 0 to 16) there is none, and the value is −1.
    fixture.missingFromAudio = options.sentences <= 0 || options.sentences > kMissing ? kMissing : -1;
    std::mt19937 random(options.seed);
    std::uniform_real_distribution<double> pause(0.3, 2.0);
    Speaker speaker;
    constexpr int rate = course::kCourseRate;
    // The audio opens with 0.6 s of silence before any music or speech.
    std::vector<float> audio(size_t(rate * 6 / 10), 0.0f);
    if (options.musicIntroSeconds > 0) {
        const std::vector<float> music = musicIntro(options.musicIntroSeconds, rate);
        audio.insert(audio.end(), music.begin(), music.end());
    }
    const int sentenceCount = options.sentences > 0 ? std::min(options.sentences, kCount) : kCount;
    std::vector<std::pair<int, std::vector<float>>> said; // text index, samples; spoken once per text
    QStringList textLines;
    const double wantSamples = options.minutes * 60.0 * rate;
    std::vector<float> voiced;
    // Runs once. With no sentence limit it repeats whole rounds until the audio reaches the wanted
    // minutes, adding every text line again each round, with text indices continuing at round ·
    // count + k.
    for (int round = 0; round == 0 || (options.sentences <= 0 && double(audio.size()) < wantSamples); ++round) {
        for (int k = 0; k < sentenceCount; ++k) {
            const int textIndex = round * sentenceCount + k;
            textLines << QString::fromLatin1(kSentences[k]);
            std::vector<const char *> toSay;
            // Only the first round leaves out the missing sentence and adds the extra one.
            if (k != kMissing || round > 0)
                toSay.push_back(kSentences[k]);
            if (k == kExtraAfter && round == 0)
                toSay.push_back(kExtra);
            for (const char *text : toSay) {
                const std::vector<float> speech = speaker.speak(text, k + round);
                SpokenSentence s;
                s.textIndex = text == kExtra ? -1 : textIndex;
                // Position units are hundredths of a second. The start rounds down and the end
                // rounds up, so the span covers every sample: at 16 kHz, 16001 samples gives a
                // start of 100 but an end of (1600100 + 15999) / 16000 = 101.
                s.start = std::int64_t(audio.size()) * 100 / rate;
                audio.insert(audio.end(), speech.begin(), speech.end());
                s.end = (std::int64_t(audio.size()) * 100 + rate - 1) / rate;
                fixture.spoken.push_back(s);
                // A seeded random pause of 0.3 to 2 s follows every spoken sentence, the extra one
                // included.
                audio.resize(audio.size() + size_t(pause(random) * rate), 0.0f);
            }
        }
    }
    // Another 0.8 s of silence closes the recording before its length is taken.
    audio.resize(audio.size() + size_t(rate * 8 / 10), 0.0f);
    fixture.units = std::int64_t(audio.size()) * 100 / rate;

    // Noise 20 dB under the speech's level.
    double energy = 0;
    std::int64_t count = 0;
    for (const SpokenSentence &s : fixture.spoken)
        for (std::int64_t i = s.start * rate / 100; i < std::min<std::int64_t>(s.end * rate / 100, audio.size()); ++i) {
            energy += double(audio[size_t(i)]) * audio[size_t(i)];
            ++count;
        }
    // One tenth of the speech RMS is 20 dB below it. The max(1, …) keeps the division defined when
    // nothing was spoken.
    const double noiseRms = std::sqrt(energy / double(std::max<std::int64_t>(1, count))) / 10.0;
    std::normal_distribution<double> noise(0.0, noiseRms);
    for (float &sample : audio)
        sample = std::clamp(float(sample + noise(random)), -1.0f, 1.0f);

    const QDir folder(dir);
    fixture.audioPath = folder.filePath(QStringLiteral("lesson.wav"));
    fixture.textPath = folder.filePath(QStringLiteral("lesson.txt"));
    fixture.srtPath = folder.filePath(QStringLiteral("lesson.srt"));
    if (!writeWav(fixture.audioPath, audio)) {
        fixture.error = QStringLiteral("cannot write %1").arg(fixture.audioPath);
        return fixture;
    }
    QFile text(fixture.textPath);
    QFile srt(fixture.srtPath);
    if (!text.open(QIODevice::WriteOnly) || !srt.open(QIODevice::WriteOnly)) {
        fixture.error = QStringLiteral("cannot write the texts in %1").arg(dir);
        return fixture;
    }
    // The text holds every line, spoken or not, with a final newline.
    text.write((textLines.join(u'\n') + u'\n').toUtf8());
    // The subtitles time every sentence of the text; the missing one gets
    // the time of the one before it, as a careless subtitle might.
    QTextStream out(&srt);
    std::int64_t lastStart = 0;
    std::int64_t lastEnd = 0;
    for (int i = 0; i < textLines.size(); ++i) {
        if (const SpokenSentence *s = fixture.spokenOf(i)) {
            // Units times ten give milliseconds, shifted late by the offset. A line with no spoken
            // sentence keeps the previous times, or zero before any.
            lastStart = s->start * 10 + options.srtOffsetMs;
            lastEnd = s->end * 10 + options.srtOffsetMs;
        }
        out << (i + 1) << "\n"
            << srtTime(lastStart) << " --> " << srtTime(lastEnd) << "\n"
            << textLines.at(i) << "\n\n";
    }
    fixture.ok = true;
    return fixture;
}

// Reads the recording with the course tool's reader and encodes it with its MP3 writer. The first
// failing step sets `error` and stops the rest.
bool writeMp3Of(const QString &recording, const QString &mp3Path, QString *error)
{
    std::vector<float> samples;
    if (!course::readRecording(recording, &samples, error))
        return false;
    QFile file(mp3Path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write %1: %2").arg(mp3Path, file.errorString());
        return false;
    }
    course::Mp3Writer writer;
    return writer.open(file, error) && writer.write(samples.data(), std::int64_t(samples.size()), error)
           && writer.finish(error);
}

} // namespace orvalen::test
