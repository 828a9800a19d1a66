// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The one way sound files are opened: any characters in a path, the frames
// back as they went in, a file finished when it goes out of scope, and a
// write that fails saying the system's reason.

#include "sound/soundfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <vector>

using namespace orvalen;

namespace {

// The samples are interleaved, frames × channels of them, and follow a repeatable pattern within
// the int16 range. For i=300: 300·37 = 11100, 11100 % 20000 = 11100, minus 10000 gives 1100.
std::vector<std::int16_t> ramp(std::int64_t frames, int channels)
{
    std::vector<std::int16_t> samples(std::size_t(frames * channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(int(i * 37 % 20000) - 10000);
    return samples;
}

} // namespace

class TestSoundFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a path with a non-ASCII folder and file name, a libsndfile container and
    // encoding, and a channel count.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        QTest::addRow("WAV, Chinese folder and name")
            << QStringLiteral("录音/第一句 跟读.wav") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 1;
        QTest::addRow("FLAC stereo, Chinese name")
            << QStringLiteral("跟读/句子.flac") << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 2;
    }

    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(int, channels);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The subfolder does not exist inside the temporary directory, so it is created first.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        const std::vector<std::int16_t> written = ramp(5000, channels);
        {
            SoundFile out;
            QVERIFY2(out.openWrite(path, {22050, channels, format, 0}), qPrintable(out.errorString()));
            // The frames go in two writes of 3000 and 2000. The second starts at sample 3000 ×
            // channels because samples are interleaved, and the frame count must add up to 5000.
            QVERIFY(out.writeFrames(written.data(), 3000));
            QVERIFY(out.writeFrames(written.data() + 3000 * channels, 2000));
            QCOMPARE(out.format().frames, 5000);
            // Not closed: going out of scope finishes the file.
        }
        SoundFile in;
        QVERIFY2(in.openRead(path), qPrintable(in.errorString()));
        QCOMPARE(in.format().sampleRate, 22050);
        QCOMPARE(in.format().channels, channels);
        QCOMPARE(in.format().format, format);
        QCOMPARE(in.format().frames, 5000);
        std::vector<std::int16_t> read(written.size() + 64);
        // Asking for 32 frames more than the file holds returns exactly 5000, showing the read
        // stops at the end. The buffer has 64 spare samples, which covers 32 extra frames in
        // stereo.
        QCOMPARE(in.readFrames(read.data(), 5000 + 32), 5000);
        read.resize(written.size());
        QVERIFY(read == written);
        // Once at the end, a further read returns 0 frames.
        QCOMPARE(in.readFrames(read.data(), 1), 0);
    }

    void refusesWhatIsNoSoundFile()
    {
        QTemporaryDir dir;
        QFile text(dir.filePath(QStringLiteral("说明.wav")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a sound at all, only words");
        text.close();
        // Both a text file with a .wav name and a path that does not exist must fail to open. Each
        // must leave the object closed and give a non-empty reason.
        for (const QString &path : {text.fileName(), dir.filePath(QStringLiteral("没有.wav"))}) {
            SoundFile in;
            QVERIFY(!in.openRead(path));
            QVERIFY(!in.isOpen());
            QVERIFY(!in.errorString().isEmpty());
        }
        SoundFile out;
        // openWrite is expected to fail when the folder does not exist, and to give a reason.
        QVERIFY(!out.openWrite(dir.filePath(QStringLiteral("没有的文件夹/a.wav")),
                               {16000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0}));
        QVERIFY(!out.errorString().isEmpty());
    }

    void fullDiskSaysSo_data()
    {
        QTest::addColumn<int>("format");
        QTest::addRow("WAV") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        QTest::addRow("FLAC") << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    }

    // The encoder's own text for a failed write speaks of other things; the
    // learner is told the disk is full.
    void fullDiskSaysSo()
    {
#ifdef _WIN32
        // /dev/full is a Linux device that accepts opening, but every write to it fails for lack
        // of space.
        QSKIP("No /dev/full here");
#endif
        QFETCH(int, format);
        SoundFile out;
        const std::vector<std::int16_t> samples = ramp(16000, 1);
        const bool opened = out.openWrite(QStringLiteral("/dev/full"), {16000, 1, format, 0});
        // The write is only tried if the open worked. The write's message is saved before close
        // can replace it.
        const bool written = opened && out.writeFrames(samples.data(), 16000);
        const QString writeFailure = out.errorString();
        const bool closed = out.close();
        QVERIFY(!(opened && written && closed));
        // The failure may surface at the write or only at close. The expected text is taken from
        // the write when close succeeded, and from close otherwise.
        QCOMPARE(closed ? writeFailure : out.errorString(), QStringLiteral("磁盘已满。"));
    }
};

QTEST_GUILESS_MAIN(TestSoundFile)
#include "tst_soundfile.moc"
