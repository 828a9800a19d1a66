// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Clips of a sentence at every speed: the length over the speed, the same
// pitch, the first sample where the sentence begins, and nothing of the
// sentences around it.
#include "player/clip/sentenceclip.h"
#include "player/engine/audioplayer.h"
#include "player/engine/positionunits.h"
#include "player/engine/silentclockoutput.h"
#include "player/engine/wavfileoutput.h"
#include "soundfixtures.h"

#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <numbers>

using namespace orvalen;
using namespace orvalen::test;

namespace {

constexpr int kRate = 16000;

// Like a built course: each sentence a steady tone at its own pitch between
// pauses, its end mark in the middle of the pause after it.
struct Tone {
    std::int32_t begin; // units where the tone starts and stops
    std::int32_t stop;
    double hz;
};
const Tone kTones[] = {{20, 120, 250.0}, {140, 260, 400.0}, {280, 380, 630.0}};
// Marks: the sentence of tone k runs from mark k-1 to mark k.
const std::int32_t kMarks[] = {130, 270, 400};

Pcm course()
{
    Pcm pcm(std::size_t(framesAtUnit(400, kRate)), 0);
    for (const Tone &t : kTones)
        for (std::int64_t f = framesAtUnit(t.begin, kRate); f < framesAtUnit(t.stop, kRate); ++f)
            pcm[std::size_t(f)] =
                std::int16_t(std::lround(9000.0 * std::sin(2 * std::numbers::pi * t.hz * double(f) / kRate)));
    return pcm;
}

// Power of one frequency (Goertzel), per sample.
double powerAt(const Pcm &pcm, double hz)
{
    const double w = 2 * std::numbers::pi * hz / kRate;
    double s1 = 0, s2 = 0;
    for (std::int16_t x : pcm) {
        const double s0 = x + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / double(pcm.size()) / double(pcm.size());
}

std::int64_t firstLoud(const Pcm &pcm)
{
    for (std::size_t i = 0; i < pcm.size(); ++i)
        if (std::abs(pcm[i]) > 1000)
            return std::int64_t(i);
    return -1;
}

// Pitch by autocorrelation over the loud middle of the clip.
double pitch(const Pcm &pcm)
{
    const std::int64_t from = firstLoud(pcm) + kRate / 20;
    const std::int64_t n = kRate / 10;
    double bestHz = 0, best = -1e300;
    for (int lag = kRate / 800; lag <= kRate / 150; ++lag) {
        double sum = 0;
        for (std::int64_t i = from; i < from + n; ++i)
            sum += double(pcm[std::size_t(i)]) * pcm[std::size_t(i + lag)];
        if (sum > best) {
            best = sum;
            bestHz = double(kRate) / lag;
        }
    }
    return bestHz;
}

// Paced like a device (the silent clock) and keeps every frame the player
// hands over: what the learner would hear.
class HeardOutput final : public AudioOutput {
public:
    bool start(const PcmFormat &format) override { return m_clock.start(format); }
    void stop() override { m_clock.stop(); }
    std::int64_t framesFree() const override { return m_clock.framesFree(); }
    std::int64_t write(const std::int16_t *frames, std::int64_t count) override
    {
        const std::int64_t taken = m_clock.write(frames, count);
        const QMutexLocker lock(&m_mutex); // written on the player's worker
        m_frames.insert(m_frames.end(), frames, frames + taken);
        return taken;
    }
    std::int64_t framesHeard() const override { return m_clock.framesHeard(); }
    bool isPaced() const override { return true; }
    Pcm frames() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_frames;
    }

private:
    SilentClockOutput m_clock;
    mutable QMutex m_mutex;
    Pcm m_frames;
};

// Plays [start, end] as the practice window's engine does (speed, end
// limit, seek, play, a pause at the first position past the end).
bool playSpan(AudioPlayer &player, std::int32_t start, std::int32_t end, double speed)
{
    QEventLoop loop;
    bool reached = false;
    const auto connection = QObject::connect(&player, &AudioComponent::PositionChanged, &loop, [&](std::int32_t p) {
        if (p > end && !reached) {
            player.Pause();
            reached = true;
            loop.quit();
        }
    });
    player.setEndLimit(end);
    const bool started = player.setSpeed(speed) && player.Seek(start) && player.Play();
    if (started)
        loop.exec();
    QObject::disconnect(connection);
    return started && reached;
}

// The normalised correlation of two signals over their common length.
double correlation(const Pcm &a, const Pcm &b)
{
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

} // namespace

class TestSentenceClip : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_course;

private Q_SLOTS:
    void initTestCase()
    {
        m_course = m_dir.filePath(QStringLiteral("course.wav"));
        QVERIFY(writeSound(m_course, course(), kRate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }

    void clipAtSpeed_data()
    {
        QTest::addColumn<double>("speed");
        QTest::newRow("0.5") << 0.5;
        QTest::newRow("0.75") << 0.75;
        QTest::newRow("1.0") << 1.0;
        QTest::newRow("1.25") << 1.25;
        QTest::newRow("1.5") << 1.5;
    }
    void clipAtSpeed()
    {
        QFETCH(double, speed);
        const QString out = m_dir.filePath(QStringLiteral("clip-%1.wav").arg(speed));
        QString error;
        QVERIFY2(renderClip({m_course, kMarks[0], kMarks[1], speed}, out, &error), qPrintable(error));
        const Pcm clip = readSound(out);

        // The span from mark to mark and the one unit past the end that the
        // player hears before it pauses.
        const double expected = double(framesAtUnit(kMarks[1] + 1 - kMarks[0], kRate)) / speed;
        QVERIFY2(std::abs(double(clip.size()) - expected) <= 0.01 * expected,
                 qPrintable(QStringLiteral("%1 frames, not %2").arg(clip.size()).arg(expected)));
        // The tone starts where it starts in the file, in the clip's time; the
        // stretch shifts a sound by less than 20 ms of the file's time.
        const double onset = double(framesAtUnit(kTones[1].begin - kMarks[0], kRate)) / speed;
        QVERIFY2(std::abs(double(firstLoud(clip)) - onset) * speed <= framesAtUnit(2, kRate),
                 qPrintable(QStringLiteral("onset at %1, not %2").arg(firstLoud(clip)).arg(onset)));
        const double hz = pitch(clip);
        QVERIFY2(std::abs(hz - kTones[1].hz) <= 0.02 * kTones[1].hz, qPrintable(QStringLiteral("%1 Hz").arg(hz)));
        // Nothing of the sentences before and after.
        const double own = powerAt(clip, kTones[1].hz);
        QVERIFY(powerAt(clip, kTones[0].hz) < own * 1e-4);
        QVERIFY(powerAt(clip, kTones[2].hz) < own * 1e-4);
    }

    // The clip is what the player plays, at every speed: the practice
    // window's player, which has played other sentences before (at other
    // speeds), through the WAV output and paced like the device.
    void clipIsWhatThePlayerPlays_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("paced");
        for (int step = 10; step <= 30; ++step)
            QTest::newRow(qPrintable(QStringLiteral("%1").arg(step * 0.05))) << step * 0.05 << false;
        QTest::newRow("0.75, paced") << 0.75 << true;
        QTest::newRow("1.5, paced") << 1.5 << true;
    }
    void clipIsWhatThePlayerPlays()
    {
        QFETCH(double, speed);
        QFETCH(bool, paced);
        // Speech-like: the pitch changes every 100 ms, over noise.
        const QString speech = m_dir.filePath(QStringLiteral("speech.wav"));
        if (!QFile::exists(speech))
            QVERIFY(writeSound(speech, makeSignal(3.0, kRate, 1), kRate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        const std::int32_t start = 120, end = paced ? 180 : 230;

        const QString clipPath = m_dir.filePath(QStringLiteral("said-%1.wav").arg(speed));
        QString error;
        QVERIFY2(renderClip({speech, start, end, speed}, clipPath, &error), qPrintable(error));
        const Pcm clip = readSound(clipPath);

        Pcm played;
        if (paced) {
            auto output = std::make_unique<HeardOutput>();
            HeardOutput *heard = output.get();
            AudioPlayer player(std::move(output));
            QVERIFY(player.Open(speech));
            QVERIFY(playSpan(player, 20, 60, 1.25));
            const std::size_t before = heard->frames().size();
            QVERIFY(playSpan(player, start, end, speed));
            const Pcm all = heard->frames();
            played.assign(all.begin() + std::ptrdiff_t(before), all.end());
        } else {
            const QString wavPath = m_dir.filePath(QStringLiteral("played-%1.wav").arg(speed));
            auto output = std::make_unique<WavFileOutput>(wavPath);
            WavFileOutput *wav = output.get();
            AudioPlayer player(std::move(output));
            QVERIFY(player.Open(speech));
            QVERIFY(playSpan(player, 20, 60, 0.75));
            QVERIFY(playSpan(player, 250, 280, 1.25));
            const std::int64_t before = wav->framesWritten();
            QVERIFY(playSpan(player, start, end, speed));
            player.Close();
            wav->close();
            const Pcm all = readSound(wavPath);
            QVERIFY(std::int64_t(all.size()) > before);
            played.assign(all.begin() + std::ptrdiff_t(before), all.end());
        }
        const double expected = double(framesAtUnit(end + 1 - start, kRate)) / speed;
        QVERIFY2(std::abs(double(played.size()) - expected) <= 0.02 * expected,
                 qPrintable(QStringLiteral("played %1 frames, not %2").arg(played.size()).arg(expected)));
        QVERIFY2(std::abs(double(clip.size()) - double(played.size())) <= 0.01 * expected,
                 qPrintable(QStringLiteral("clip %1 frames, played %2").arg(clip.size()).arg(played.size())));
        const double r = correlation(clip, played);
        QVERIFY2(r >= 0.99, qPrintable(QStringLiteral("the clip correlates %1 with what was played").arg(r)));
    }

    // At speed 1 the clip is the file's own samples, bit for bit.
    void normalSpeedIsExact()
    {
        const QString out = m_dir.filePath(QStringLiteral("exact.wav"));
        QString error;
        QVERIFY2(renderClip({m_course, kMarks[1], kMarks[2] - 1, 1.0}, out, &error), qPrintable(error));
        const Pcm clip = readSound(out);
        const Pcm source = course();
        QCOMPARE(std::int64_t(clip.size()), framesAtUnit(kMarks[2] - kMarks[1], kRate));
        QCOMPARE(countWrongFrames(clip, source, framesAtUnit(kMarks[1], kRate), 1), 0);
    }

    void refusesWithoutLeavingAFile_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("folder");
        QTest::newRow("speed too low") << 0.45 << 200 << QString();
        QTest::newRow("speed off the steps") << 0.77 << 200 << QString();
        QTest::newRow("end past the file") << 1.0 << 500 << QString();
        QTest::newRow("no such folder") << 1.0 << 200 << QStringLiteral("missing/");
    }
    void refusesWithoutLeavingAFile()
    {
        QFETCH(double, speed);
        QFETCH(int, end);
        QFETCH(QString, folder);
        const QString out = m_dir.filePath(folder + QStringLiteral("refused.wav"));
        QString error;
        QVERIFY(!renderClip({m_course, 150, end, speed}, out, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(out));
    }

    // An MP3 longer than the last position unit, its index not read ahead:
    // Open takes it, and the refusal that comes with the index fails the
    // clip instead of leaving an empty one.
    void refusesAFileFoundTooLongOnceIndexed()
    {
        const QString piece = m_dir.filePath(QStringLiteral("piece.mp3"));
        QVERIFY(writeMp3WithLame(piece, {QStringLiteral("-t"), QStringLiteral("-b"), QStringLiteral("8")},
                                 makeSignal(10, 8000, 1), 8000, 1));
        const QString longFile = repeatFile(piece, 1002, m_dir.filePath(QStringLiteral("2h47.mp3")));
        QVERIFY(!longFile.isEmpty());
        const QString out = m_dir.filePath(QStringLiteral("long.wav"));
        QString error;
        QVERIFY(!renderClip({longFile, 150, 300, 1.0}, out, &error));
        QVERIFY2(error.contains(QLatin1String("longer")), qPrintable(error));
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_GUILESS_MAIN(TestSentenceClip)
#include "tst_sentenceclip.moc"
