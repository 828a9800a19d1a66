// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The decoder against an independent reference: the ffmpeg program decoding
// each whole file from its start. Every seek must give the very frames the
// reference has at that place, for every kind of MP3 and for PCM.
#include "player/engine/audiodecoder.h"
#include "player/engine/packetindex.h"
#include "player/engine/packetscan.h"
#include "soundfixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <functional>
#include <map>
#include <random>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// One encoded test sound: its file and format, the interleaved samples that went into the encoder,
// and the reference decoding that each decoder test compares against.
struct Fixture {
    QString path;
    int rate = 0;
    int channels = 0;
    Pcm source;    // what was encoded
    Pcm reference; // the whole file as the reference decoder gives it
    // Set whenever a trim was passed. The reference then starts after kHeaderlessDelay, and the
    // exact length check in mp3StartsWhereTheSourceStarts is skipped.
    bool headerless = false;
};

} // namespace

// QTest::addColumn and QFETCH need this registration to carry a vector of IndexPoint as a data
// column.
Q_DECLARE_METATYPE(std::vector<IndexPoint>)

class TestAudioDecoder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A std::map keeps the names sorted, so every data function built from it lists its rows in
    // the same order. initTestCase fills the map, and QtTest runs it before any _data function.
    std::map<QString, Fixture> m_fixtures;

    // Writes the signal with the given writer, then decodes that file with the reference. A failed
    // write or an empty reference fails the row under this fixture's name.
    void addFixture(const QString &name, const QString &file, int rate, int channels, double seconds,
                    const std::function<bool(const QString &, const Pcm &)> &write, std::int64_t trim = 0)
    {
        Fixture f;
        f.path = m_dir.filePath(file);
        f.rate = rate;
        f.channels = channels;
        // The map grows by one with each fixture, so each fixture gets its own seed and its own
        // signal.
        f.source = makeSignal(seconds, rate, channels, unsigned(m_fixtures.size() + 1));
        QVERIFY2(write(f.path, f.source), qPrintable(name));
        // For header-less MP3 the trim drops the encoder delay that nothing in the file records,
        // so the reference lines up with the source.
        f.reference = referenceDecode(f.path, channels, trim);
        f.headerless = trim != 0;
        QVERIFY2(!f.reference.empty(), qPrintable(name));
        m_fixtures[name] = std::move(f);
    }

    // One data row per fixture, tagged and valued with its name, for tests that run on every file.
    void addFixtureRows()
    {
        QTest::addColumn<QString>("fixture");
        for (const auto &[name, f] : m_fixtures)
            QTest::newRow(qPrintable(name)) << name;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!findProgram(QStringLiteral("ffmpeg")).isEmpty(), "the ffmpeg program is needed as reference");
        QVERIFY2(!findProgram(QStringLiteral("lame")).isEmpty(), "the lame program makes header-less MP3");
        // These factories bind the format now and return a writer with the signature addFixture
        // expects.
        auto sound = [](int rate, int channels, int format) {
            return [=](const QString &path, const Pcm &pcm) { return writeSound(path, pcm, rate, channels, format); };
        };
        auto mp3 = [](Mp3Kind kind, int rate, int channels, double quality = 0.5) {
            return
                [=](const QString &path, const Pcm &pcm) { return writeMp3(path, kind, pcm, rate, channels, quality); };
        };
        addFixture("wav 16-bit stereo", "a.wav", 44100, 2, 4, sound(44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        addFixture("wav 24-bit mono 48k", "b.wav", 48000, 1, 3, sound(48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
        addFixture("wav 8-bit 11025", "c.wav", 11025, 1, 3, sound(11025, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8));
        addFixture("flac stereo", "d.flac", 44100, 2, 4, sound(44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
        addFixture("mp3 CBR", "e.mp3", 44100, 2, 6, mp3(Mp3Kind::Cbr, 44100, 2));
        // At 96 bytes a frame the LAME/Info header does not fit: LAME leaves it out.
        addFixture("mp3 CBR 32 kbit/s 48k, no header", "f.mp3", 48000, 2, 6, mp3(Mp3Kind::Cbr, 48000, 2, 1.0),
                   kHeaderlessDelay);
        addFixture("mp3 VBR Xing", "g.mp3", 44100, 2, 6, mp3(Mp3Kind::VbrXing, 44100, 2));
        addFixture("mp3 VBR Xing 22050 mono", "h.mp3", 22050, 1, 6, mp3(Mp3Kind::VbrXing, 22050, 1, 0.8));
        addFixture("mp3 VBR header-less", "i.mp3", 44100, 2, 6, mp3(Mp3Kind::VbrHeaderless, 44100, 2),
                   kHeaderlessDelay);
        addFixture("mp3 VBR header-less 16k mono", "j.mp3", 16000, 1, 6, mp3(Mp3Kind::VbrHeaderless, 16000, 1, 1.0),
                   kHeaderlessDelay);
    }

    // The rows fit reading each point as {byte offset, first frame}. planSeek finds the entry that
    // holds the target, then steps back until at least 2048 bytes lie before it. For example,
    // small with target 7500 lands in entry 7 at byte 3500. Entry 3 is only 2000 bytes back, entry
    // 2 is 2500 bytes back, so the expected answer is 2.
    void planSeek_data()
    {
        QTest::addColumn<std::vector<IndexPoint>>("index");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<int>("expected");
        const std::vector<IndexPoint> big{{0, 0}, {3000, 1000}, {6000, 2000}, {9000, 3000}};
        std::vector<IndexPoint> small;
        for (int i = 0; i < 8; ++i)
            small.push_back({500 * i, 1000 * i});
        QTest::newRow("in the first entry: from the start") << big << 999ll << 0;
        QTest::newRow("on an entry: one entry back") << big << 2000ll << 1;
        QTest::newRow("inside an entry: one entry back") << big << 2999ll << 1;
        QTest::newRow("past the last entry") << big << 99999ll << 2;
        QTest::newRow("small packets: back until enough bytes") << small << 7500ll << 2;
        // Target 3100 is in entry 3 at byte 1500. Even entry 0 is less than 2048 bytes back, so
        // the answer stops at 0.
        QTest::newRow("small packets, near the start") << small << 3100ll << 0;
        QTest::newRow("single entry") << std::vector<IndexPoint>{{417, 0}} << 12345ll << 0;
    }

    void planSeek()
    {
        QFETCH(std::vector<IndexPoint>, index);
        QFETCH(qint64, target);
        QFETCH(int, expected);
        QCOMPARE(int(orvalen::planSeek(index, target, 2048)), expected);
    }

    void decodesWholeFileAsReference_data() { addFixtureRows(); }
    void decodesWholeFileAsReference()
    {
        QFETCH(QString, fixture);
        const Fixture &f = m_fixtures.at(fixture);
        AudioDecoder decoder;
        QVERIFY2(decoder.open(f.path), qPrintable(decoder.errorString()));
        QCOMPARE(decoder.format(), (PcmFormat{f.rate, f.channels}));
        // The reference is interleaved, so its frame count is its size divided by the channel
        // count.
        QCOMPARE(decoder.lengthFrames(), std::int64_t(f.reference.size()) / f.channels);
        // 4096 samples to spare make the read ask for more than the file holds. It must then stop
        // at the length and report the end.
        Pcm all(f.reference.size() + 4096);
        const std::int64_t n = decoder.read(all.data(), std::int64_t(all.size()) / f.channels);
        QCOMPARE(n, decoder.lengthFrames());
        QVERIFY(decoder.atEnd());
        all.resize(std::size_t(n * f.channels));
        QCOMPARE(countWrongFrames(all, f.reference, 0, f.channels), 0);
    }

    // Any target, forwards or backwards, lands on the reference's frame with
    // not one wrong frame after it (no decoder warm-up noise).
    void seeksToExactFrame_data() { addFixtureRows(); }
    void seeksToExactFrame()
    {
        QFETCH(QString, fixture);
        const Fixture &f = m_fixtures.at(fixture);
        AudioDecoder decoder;
        QVERIFY(decoder.open(f.path));
        const std::int64_t length = decoder.lengthFrames();
        // 1151, 1152 and 1153 lie on either side of the first MPEG-1 Layer III frame boundary, at
        // 1152 samples per frame. length - 500 and length - 1 make the 3000-frame read come up
        // short.
        std::vector<std::int64_t> targets{0, 1, 1151, 1152, 1153, length / 2, length - 500, length - 1};
        // A fixed seed makes the 40 random targets the same on every run, so a failure can be
        // repeated.
        std::mt19937 rng(20240601);
        std::uniform_int_distribution<std::int64_t> anywhere(0, length - 1);
        while (targets.size() < 48)
            targets.push_back(anywhere(rng));
        const std::int64_t span = 3000;
        Pcm got(std::size_t(span * f.channels));
        for (const std::int64_t target : targets) {
            QVERIFY(decoder.seek(target));
            const std::int64_t n = decoder.read(got.data(), span);
            // Near the end the read stops at the file's end: a target of length - 500 must give
            // exactly 500 frames.
            QCOMPARE(n, std::min(span, length - target));
            // Only the n frames that were read are compared. Whatever the buffer held past them
            // from an earlier seek is left out.
            const Pcm head(got.begin(), got.begin() + n * f.channels);
            const std::int64_t wrong = countWrongFrames(head, f.reference, target, f.channels);
            QVERIFY2(wrong == 0,
                     qPrintable(QStringLiteral("%1 wrong frames after seeking to %2").arg(wrong).arg(target)));
        }
    }

    // The gapless stream lines up with the signal that was encoded, so a
    // position means the frame the course tool measured.
    void mp3StartsWhereTheSourceStarts_data()
    {
        QTest::addColumn<QString>("fixture");
        for (const auto &[name, f] : m_fixtures)
            if (name.startsWith(QLatin1String("mp3")))
                QTest::newRow(qPrintable(name)) << name;
    }
    void mp3StartsWhereTheSourceStarts()
    {
        QFETCH(QString, fixture);
        const Fixture &f = m_fixtures.at(fixture);
        AudioDecoder decoder;
        QVERIFY(decoder.open(f.path));
        // One second of frames, cut down to what the decoder actually returned.
        Pcm head(std::size_t(f.rate * f.channels));
        head.resize(std::size_t(decoder.read(head.data(), f.rate) * f.channels));
        // The decoded first second and the encoded first second must match best at a lag of 0. A
        // leftover encoder delay would show up as a positive lag.
        QCOMPARE(correlationLag(head, Pcm(f.source.begin(), f.source.begin() + f.rate * f.channels), f.channels, 1500),
                 0);
        // the padding is gone too (header-less files keep theirs: nothing says how long it is)
        if (!f.headerless)
            QCOMPARE(decoder.lengthFrames(), std::int64_t(f.source.size()) / f.channels);
    }

    // Sound tracks of other containers (AVI and MPEG files with video, Ogg):
    // timestamps bring a seek close, and the whole track plays.
    void otherContainers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("encode");
        QTest::newRow("avi, mpeg4 video, mp3")
            << "clip.avi" << QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame", "-b:a", "128k"};
        QTest::newRow("mpeg system stream (vcd), mp2")
            << "clip.dat" << QStringList{"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "vcd"};
        QTest::newRow("ogg vorbis") << "clip.ogg" << QStringList{"-vn", "-c:a", "libvorbis"};
    }

    void otherContainers()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, encode);
        // The 3-second clips are muxed from this fixture's WAV. Its source samples are the
        // reference here, because the codecs used are lossy.
        const Fixture &wav = m_fixtures.at(QStringLiteral("wav 16-bit stereo"));
        const QString path = m_dir.filePath(file);
        QProcess ffmpeg;
        ffmpeg.start(findProgram(QStringLiteral("ffmpeg")),
                     QStringList{"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=352x240:rate=25",
                                 "-i", wav.path, "-t", "3"}
                         + encode + QStringList{path});
        // A timeout of -1 waits for ffmpeg without limit. A nonzero exit code means the clip was
        // not made.
        QVERIFY(ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0);

        AudioDecoder decoder;
        QVERIFY2(decoder.open(path), qPrintable(decoder.errorString()));
        QCOMPARE(decoder.format(), (PcmFormat{44100, 2}));
        // Container timestamps only estimate the length: 44100 / 20 allows up to 2205 frames (50
        // ms) off 132300.
        QVERIFY2(std::abs(decoder.lengthFrames() - 3 * 44100) < 44100 / 20,
                 qPrintable(QString::number(decoder.lengthFrames())));
        Pcm all(std::size_t(4 * 44100 * 2));
        const std::int64_t n = decoder.read(all.data(), 4 * 44100);
        // A full read may fall short of lengthFrames by less than 4410 frames (100 ms), but never
        // go past it.
        QVERIFY(n > decoder.lengthFrames() - 44100 / 10 && n <= decoder.lengthFrames());
        QVERIFY(decoder.atEnd());

        // 66150 frames is 1.5 s, the middle of the clip.
        const std::int64_t target = 44100 * 3 / 2;
        QVERIFY(decoder.seek(target));
        Pcm got(std::size_t(44100 * 2));
        QCOMPARE(decoder.read(got.data(), 44100), 44100);
        // The source is interleaved stereo, so frame positions are doubled to index samples.
        const Pcm source(wav.source.begin() + target * 2, wav.source.begin() + (target + 44100) * 2);
        const std::int64_t lag = correlationLag(got, source, 2, 2205);
        // The seek only has to come within 2205 frames (50 ms) of the source.
        QVERIFY2(std::abs(lag) < 2205, qPrintable(QStringLiteral("%1 frames off").arg(lag)));
    }

    void seekAtAndPastTheEnd()
    {
        const Fixture &f = m_fixtures.at(QStringLiteral("mp3 VBR Xing"));
        AudioDecoder decoder;
        QVERIFY(decoder.open(f.path));
        Pcm buf(4096 * 2);
        // Seeking to exactly the length is accepted and leaves nothing to read.
        QVERIFY(decoder.seek(decoder.lengthFrames()));
        QCOMPARE(decoder.read(buf.data(), 4096), 0);
        QVERIFY(decoder.atEnd());
        // A target far past the end is accepted too, not refused.
        QVERIFY(decoder.seek(decoder.lengthFrames() + 100000));
        QCOMPARE(decoder.read(buf.data(), 4096), 0);
        // and back again after the end
        QVERIFY(decoder.seek(10));
        // Seeking back from the end must clear atEnd and give frames again.
        QCOMPARE(decoder.read(buf.data(), 100), 100);
        QVERIFY(!decoder.atEnd());
    }
};

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestAudioDecoder)
#include "tst_audiodecoder.moc"
