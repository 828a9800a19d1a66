// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Loudness, pitch and peaks on synthetic signals whose answers are known.
#include "analysis/frames.h"
#include "analysis/loudness.h"
#include "analysis/peaks.h"
#include "analysis/speech.h"
#include "synthetic.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

// Registers MonoSignal as a metatype so it can serve as a QTest data column with addColumn and
// QFETCH.
Q_DECLARE_METATYPE(orvalen::MonoSignal)

using namespace orvalen;
using orvalen::test::harmonicTone;
using orvalen::test::steadyTone;

namespace {

// The fixed seed 7 makes the noise identical on every run, so results repeat.
MonoSignal noise(double seconds, double amplitude, int rate = 44100)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(float(-amplitude), float(amplitude));
    MonoSignal signal;
    signal.sampleRate = rate;
    signal.samples.resize(std::size_t(seconds * rate));
    for (float &s : signal.samples)
        s = uniform(random);
    return signal;
}

// Converts a semitone number to Hz: 69 gives 440, 57 gives 220 and 81 gives 880.
double hzOf(float semitone)
{
    return 440.0 * std::pow(2.0, (double(semitone) - 69.0) / 12.0);
}

} // namespace

class TestAnalysis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loudnessMatching_data()
    {
        QTest::addColumn<MonoSignal>("model");
        QTest::addColumn<MonoSignal>("take");
        // Each row starts with a take far from its model in loudness, by level, by kind of signal
        // or by sample rate. After the matching gain the two must be within 0.5 LUFS of each
        // other.
        QTest::addRow("quiet take of a tone") << steadyTone(200, 3, 0.3) << steadyTone(140, 3, 0.02);
        QTest::addRow("loud take of noise") << steadyTone(200, 3, 0.05) << noise(3, 0.5);
        // Here the model is 3 s at 44100 and the take 2 s at 22050, so the loudness measure must
        // work across rates and lengths.
        QTest::addRow("other rate") << steadyTone(180, 3, 0.2) << steadyTone(260, 2, 0.01, 22050);
    }
    void loudnessMatching()
    {
        QFETCH(MonoSignal, model);
        QFETCH(MonoSignal, take);
        const double gain = matchingGainDb(model, take);
        applyGainDb(take, gain);
        const auto modelLufs = integratedLoudness(model);
        const auto takeLufs = integratedLoudness(take);
        QVERIFY(modelLufs && takeLufs);
        QVERIFY2(std::abs(*modelLufs - *takeLufs) < 0.5,
                 qPrintable(QStringLiteral("model %1 LUFS, take %2 LUFS").arg(*modelLufs).arg(*takeLufs)));
    }

    void gainNeverClipsTheTake()
    {
        // Matching would need +30 dB; the take's peak keeps the gain lower.
        MonoSignal take = steadyTone(200, 2, 0.02);
        take.samples[1000] = 0.9f;
        const double gain = matchingGainDb(steadyTone(200, 2, 0.6), take);
        // A gain under 1 dB still allows 0.9 × 1.122 ≈ 1.01, so the next check confirms that no
        // sample ends above 1.0.
        QVERIFY(gain < 1.0);
        applyGainDb(take, gain);
        QVERIFY(*std::max_element(take.samples.begin(), take.samples.end()) <= 1.0f);
    }

    void silenceHasNoLoudness()
    {
        MonoSignal silence;
        silence.sampleRate = 44100;
        silence.samples.assign(44100, 0.0f);
        QVERIFY(!integratedLoudness(silence));
        // Silence has no loudness, and matching against it must yield a gain of 0 dB rather than
        // an unbounded one.
        QCOMPARE(matchingGainDb(steadyTone(200, 1, 0.3), silence), 0.0);
    }

    void pitchOfVowels_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<int>("rate");
        for (double hz : {85.0, 120.0, 210.0, 330.0})
            QTest::addRow("%g Hz", hz) << hz << 44100;
        QTest::addRow("180 Hz at 22050") << 180.0 << 22050;
        // Lower sample rates check that pitch tracking does not depend on 44100.
        QTest::addRow("250 Hz at 16000") << 250.0 << 16000;
    }
    void pitchOfVowels()
    {
        QFETCH(double, hz);
        QFETCH(int, rate);
        const FrameAnalysis frames = analyseFrames(steadyTone(hz, 1.0, 0.3, rate));
        int voiced = 0, within = 0;
        // A NaN semitone marks an unvoiced frame. A voiced frame counts as within if its pitch is
        // within 1% of the tone, about 0.17 semitone.
        for (float s : frames.semitones) {
            if (std::isnan(s))
                continue;
            ++voiced;
            within += std::abs(hzOf(s) / hz - 1.0) <= 0.01;
        }
        // At least 80% of frames must be voiced. With integer division, 86 frames require 68.
        QVERIFY2(voiced >= frames.frameCount() * 8 / 10, qPrintable(QString::number(voiced)));
        QVERIFY2(within >= voiced * 95 / 100, qPrintable(QStringLiteral("%1 of %2").arg(within).arg(voiced)));
    }

    void pitchFollowsSweeps_data()
    {
        QTest::addColumn<double>("fromHz");
        QTest::addColumn<double>("toHz");
        QTest::addRow("rising question") << 110.0 << 260.0;
        QTest::addRow("falling statement") << 300.0 << 150.0;
    }
    void pitchFollowsSweeps()
    {
        QFETCH(double, fromHz);
        QFETCH(double, toHz);
        const double seconds = 2.0;
        const auto hzAt = [&](double t) {
            // The sweep is exponential, so pitch in semitones moves linearly with time. The clamp
            // holds frames past the end at toHz.
            return fromHz * std::pow(toHz / fromHz, std::clamp(t, 0.0, seconds) / seconds);
        };
        const FrameAnalysis frames = analyseFrames(harmonicTone(hzAt, seconds, 0.3));
        int voiced = 0, within = 0;
        for (int i = 0; i < frames.frameCount(); ++i) {
            const float s = frames.semitones[std::size_t(i)];
            if (std::isnan(s))
                continue;
            ++voiced;
            within += std::abs(hzOf(s) / hzAt(frames.frameSeconds(i)) - 1.0) <= 0.01;
        }
        QVERIFY(voiced >= frames.frameCount() * 8 / 10);
        QVERIFY2(within >= voiced * 95 / 100, qPrintable(QStringLiteral("%1 of %2").arg(within).arg(voiced)));
        // Two octaves' worth of range is reported as the sweep's span.
        const double span = std::abs(12.0 * std::log2(toHz / fromHz));
        // The reported range is expected near 0.8 of the sweep's span. For 110 to 260 Hz the span
        // is about 14.9 semitones, giving about 11.9; for 300 to 150 Hz it is 12, giving 9.6.
        QVERIFY(std::abs(pitchRangeSemitones(frames) - 0.8 * span) < 1.0);
    }

    void noiseAndSilenceAreUnvoiced()
    {
        MonoSignal signal = noise(0.5, 0.3);
        // Doubling the length with zeros gives 0.5 s of noise followed by 0.5 s of silence. Fewer
        // than 5% of all frames may be voiced.
        signal.samples.resize(signal.samples.size() * 2, 0.0f);
        const FrameAnalysis frames = analyseFrames(signal);
        const auto voiced =
            std::count_if(frames.semitones.begin(), frames.semitones.end(), [](float s) { return !std::isnan(s); });
        QVERIFY2(voiced < frames.frameCount() / 20, qPrintable(QString::number(voiced)));
    }

    void pausesBetweenWordsOnly()
    {
        // word, 0.1 s gap (too short), word, 0.4 s gap, word, trailing silence.
        MonoSignal signal;
        signal.sampleRate = 44100;
        const auto append = [&](const MonoSignal &part) {
            signal.samples.insert(signal.samples.end(), part.samples.begin(), part.samples.end());
        };
        const auto gap = [&](double s) { signal.samples.resize(signal.samples.size() + std::size_t(s * 44100), 0.0f); };
        gap(0.3);
        append(steadyTone(150, 0.5, 0.3));
        gap(0.1);
        append(steadyTone(170, 0.5, 0.3));
        gap(0.4);
        append(steadyTone(140, 0.5, 0.3));
        gap(0.6);
        const SpeechActivity speech = findSpeech(analyseFrames(signal));
        QCOMPARE(speech.pauses.size(), std::size_t(1));
        // The 0.4 s gap starts after 0.3 + 0.5 + 0.1 + 0.5 = 1.4 s. The 0.1 s gap is too short to
        // count, and the leading and trailing silences are not between words, so exactly one pause
        // is expected.
        QVERIFY(std::abs(speech.pauses[0].start - 1.4) < 0.04);
        QVERIFY(std::abs(speech.pauses[0].length() - 0.4) < 0.04);
    }

    void peaksPerColumn_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addRow("fewer columns than samples") << 3;
        QTest::addRow("more columns than samples") << 20;
    }
    void peaksPerColumn()
    {
        QFETCH(int, columns);
        // The extremes are -0.8 at index 6 and 0.9 at index 3.
        const std::vector<float> samples{0.1f, -0.5f, 0.2f, 0.9f, -0.1f, 0.3f, -0.8f, 0.0f, 0.4f};
        const auto peaks = peakColumns(samples.data(), samples.size(), columns);
        // The count must equal `columns` even when there are more columns than samples.
        QCOMPARE(int(peaks.size()), columns);
        float low = 0, high = 0;
        for (const PeakColumn &p : peaks) {
            // Every column must reach down to 0 and up to 0 at least, even one whose samples are
            // all positive.
            QVERIFY(p.low <= 0.0f && p.high >= 0.0f);
            low = std::min(low, p.low);
            high = std::max(high, p.high);
        }
        QCOMPARE(low, -0.8f);
        QCOMPARE(high, 0.9f);
        // With 3 columns over 9 samples, the test expects 3 samples per column, so 0.9 at index 3
        // lands in column 1.
        if (columns == 3)
            QCOMPARE(peaks[1].high, 0.9f);
    }
};

QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
