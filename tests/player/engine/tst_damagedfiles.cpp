// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Hundreds of randomly damaged copies of small sound files, fed to the
// decoder and to the component: each must either fail to open with a
// message or play to a clean end, never crash, hang or run past its length.
// Meant to run under AddressSanitizer and UndefinedBehaviorSanitizer too.
#include "player/engine/audiodecoder.h"
#include "player/engine/audioplayer.h"
#include "player/engine/wavfileoutput.h"
#include "soundfixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sndfile.h>

using namespace orvalen;
using namespace orvalen::test;

namespace {

QByteArray damage(QByteArray bytes, QRandomGenerator &rng)
{
    const int kinds = 1 + int(rng.bounded(3));
    for (int k = 0; k < kinds && !bytes.isEmpty(); ++k) {
        const auto size = quint32(bytes.size());
        const quint32 at = rng.bounded(size);
        switch (rng.bounded(7)) {
        case 0: // scattered bit errors
            for (int i = 0, n = 1 + int(rng.bounded(60)); i < n; ++i) {
                const qsizetype p = rng.bounded(size);
                bytes[p] ^= char(1 << rng.bounded(8));
            }
            break;
        case 1: // cut short
            bytes.truncate(at);
            break;
        case 2: { // a run of zeros (draws in sequence: the same file in every build)
            const qsizetype removed = qMin<qsizetype>(rng.bounded(3000u), size - at);
            const int zeros = int(rng.bounded(3000u));
            bytes.replace(at, removed, QByteArray(zeros, '\0'));
            break;
        }
        case 3: { // garbage inserted
            QByteArray junk(int(1 + rng.bounded(2000u)), '\0');
            for (char &c : junk)
                c = char(rng.bounded(256));
            bytes.insert(at, junk);
            break;
        }
        case 4: // fake frame headers, which make the parser sync on rubbish
            for (int i = 0, n = 1 + int(rng.bounded(20)); i < n; ++i) {
                const qsizetype p = rng.bounded(size);
                bytes.replace(p, 4, QByteArray::fromHex(rng.bounded(2) ? "fffb9064" : "fff3c0c4"));
            }
            break;
        case 5: { // a block moved elsewhere
            const qsizetype len = qMin<qsizetype>(rng.bounded(4000u), size - at);
            const QByteArray block = bytes.mid(at, len);
            bytes.remove(at, len);
            bytes.insert(qsizetype(rng.bounded(quint32(bytes.size()) + 1)), block);
            break;
        }
        default: // the header damaged
            for (int i = 0, n = 1 + int(rng.bounded(8)); i < n; ++i) {
                const qsizetype p = rng.bounded(qMin(size, 200u));
                bytes[p] = char(rng.bounded(256));
            }
            break;
        }
    }
    return bytes;
}

} // namespace

class TestDamagedFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<QByteArray> m_originals;
    QStringList m_names;

    void addOriginal(const QString &name, const std::function<bool(const QString &)> &write)
    {
        const QString path = m_dir.filePath(name);
        QVERIFY2(write(path), qPrintable(name));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_originals.append(file.readAll());
        m_names.append(name);
    }

    // Every frame of a file as the decoder gives it; empty when it does not open.
    static std::vector<std::int16_t> decodeAll(const QString &path, int *channels, QString *error)
    {
        AudioDecoder decoder;
        if (!decoder.open(path)) {
            *error = decoder.errorString();
            return {};
        }
        *channels = decoder.format().channels;
        std::vector<std::int16_t> all;
        std::vector<std::int16_t> buffer(std::size_t(4096 * *channels));
        for (std::int64_t n; (n = decoder.read(buffer.data(), 4096)) > 0;)
            all.insert(all.end(), buffer.begin(), buffer.begin() + n * *channels);
        return all;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const Pcm stereo = makeSignal(1.0, 44100, 2, 5);
        const Pcm mono = makeSignal(1.0, 22050, 1, 6);
        // the lame program: the same bytes on every run, so a failing round can be replayed
        auto lame = [](const char *options, const Pcm &pcm, int rate, int channels) {
            return [=](const QString &p) {
                return writeMp3WithLame(p, QString::fromLatin1(options).split(' '), pcm, rate, channels);
            };
        };
        addOriginal("cbr.mp3", lame("-b 128", stereo, 44100, 2));
        addOriginal("vbr.mp3", lame("-V 5", stereo, 44100, 2));
        addOriginal("raw.mp3", lame("-t -V 5", mono, 22050, 1));
        addOriginal("low.mp3", lame("-V 9", mono, 22050, 1));
        addOriginal("pcm.wav",
                    [&](const QString &p) { return writeSound(p, mono, 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16); });
    }

    void decoderSurvivesDamage()
    {
        QRandomGenerator rng(4711);
        const QString path = m_dir.filePath(QStringLiteral("damaged-decoder"));
        int opened = 0;
        std::vector<std::int16_t> buffer(4096 * 2);
        for (int round = 0; round < 500; ++round) {
            const QByteArray bytes = damage(m_originals[round % m_originals.size()], rng);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();

            AudioDecoder decoder;
            if (!decoder.open(path)) {
                QVERIFY(!decoder.errorString().isEmpty());
                continue;
            }
            ++opened;
            const std::int64_t length = decoder.lengthFrames();
            QVERIFY(length > 0);
            std::int64_t total = 0;
            for (std::int64_t n; (n = decoder.read(buffer.data(), 4096)) > 0;)
                total += n;
            QVERIFY2(total <= length,
                     qPrintable(QStringLiteral("round %1: %2 frames of %3").arg(round).arg(total).arg(length)));
            QVERIFY(decoder.atEnd());
            for (int i = 0; i < 4; ++i) {
                const std::int64_t target = std::int64_t(rng.bounded(quint32(length)));
                decoder.seek(target);
                QVERIFY(decoder.read(buffer.data(), 2048) <= std::min<std::int64_t>(2048, length - target));
            }
        }
        qInfo("%d of 500 damaged files opened", opened);
    }

    // Damage a learner's file really has (a download cut short, a flipped
    // byte inside a frame) must not cost the sound before it: the file opens,
    // the decoder gives the same samples as the intact file up to the damage,
    // and the component plays at least that far.
    void recoverableDamage_data()
    {
        QTest::addColumn<int>("original");
        QTest::addColumn<bool>("cut"); // else one byte flipped in the middle
        for (int i = 0; i < m_names.size(); ++i) {
            QTest::addRow("%s cut short", qPrintable(m_names[i])) << i << true;
            QTest::addRow("%s flipped byte", qPrintable(m_names[i])) << i << false;
        }
    }

    void recoverableDamage()
    {
        QFETCH(int, original);
        QFETCH(bool, cut);
        QByteArray bytes = m_originals[original];
        int channels = 0;
        QString error;
        const std::vector<std::int16_t> intact = decodeAll(m_dir.filePath(m_names[original]), &channels, &error);
        QVERIFY2(!intact.empty(), qPrintable(error));
        const auto intactFrames = std::int64_t(intact.size()) / channels;

        // The damage at 60 % of the bytes: on a byte of frame data, not a header.
        qsizetype at = bytes.size() * 6 / 10;
        while (at + 4 < bytes.size() && (quint8(bytes[at - 1]) == 0xff || quint8(bytes[at]) == 0xff))
            ++at;
        if (cut)
            bytes.truncate(at);
        else
            bytes[at] = char(bytes[at] ^ 0x10);
        const QString path = m_dir.filePath(QStringLiteral("recoverable"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }

        // The sound before the damage, with a tenth of the file to spare for a
        // variable bit rate and the frames a damaged one takes with it.
        const auto beforeDamage =
            std::int64_t(double(at) / m_originals[original].size() * intactFrames) - intactFrames / 10;
        QVERIFY(beforeDamage > intactFrames / 3);
        int damagedChannels = 0;
        const std::vector<std::int16_t> damaged = decodeAll(path, &damagedChannels, &error);
        QVERIFY2(!damaged.empty(), qPrintable(QStringLiteral("does not open: ") + error));
        QCOMPARE(damagedChannels, channels);
        const auto damagedFrames = std::int64_t(damaged.size()) / channels;
        QVERIFY2(damagedFrames >= beforeDamage,
                 qPrintable(QStringLiteral("%1 of %2 frames").arg(damagedFrames).arg(intactFrames)));
        QVERIFY(std::equal(intact.begin(), intact.begin() + beforeDamage * channels, damaged.begin()));
        if (!cut) // one flipped byte costs at most a frame or two, not the rest of the file
            QVERIFY2(damagedFrames >= intactFrames - 2 * 1152,
                     qPrintable(QStringLiteral("%1 of %2 frames").arg(damagedFrames).arg(intactFrames)));

        const QString rendered = m_dir.filePath(QStringLiteral("recoverable.wav"));
        AudioPlayer player(std::make_unique<WavFileOutput>(rendered));
        int ended = 0;
        connect(&player, &AudioComponent::PlaybackEnded, this, [&] { ++ended; });
        QVERIFY2(player.Open(path, QString()), qPrintable(player.errorString()));
        QVERIFY(player.Play());
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 20000);
        const auto *output = static_cast<const WavFileOutput *>(player.output());
        QVERIFY2(output->framesWritten() >= beforeDamage,
                 qPrintable(QStringLiteral("%1 frames played").arg(output->framesWritten())));
    }

    void playerSurvivesDamage()
    {
        QRandomGenerator rng(1234);
        const QString path = m_dir.filePath(QStringLiteral("damaged-player"));
        int played = 0;
        for (int round = 0; round < 300; ++round) {
            const QByteArray bytes = damage(m_originals[round % m_originals.size()], rng);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();

            AudioPlayer player(std::make_unique<WavFileOutput>(m_dir.filePath(QStringLiteral("render.wav"))));
            int ended = 0;
            int beyond = 0;
            int reseeked = 0;
            connect(&player, &AudioComponent::PlaybackEnded, this, [&] { ++ended; });
            connect(&player, &AudioComponent::PositionChanged, this, [&](std::int32_t p) {
                if (p < 0 || p > player.length())
                    ++beyond;
                if (p == 20 && !reseeked++)
                    player.Seek(std::int32_t(rng.bounded(quint32(player.length() + 1))));
            });
            if (!player.Open(path, QString())) {
                QVERIFY(!player.errorString().isEmpty());
                QVERIFY(!player.isOpen());
                continue;
            }
            QVERIFY(player.Seek(std::int32_t(rng.bounded(quint32(player.length() / 2 + 1)))));
            if (!player.Play()) // the output may refuse a nonsense format
                continue;
            ++played;
            QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 20000);
            QCOMPARE(beyond, 0);
            QCOMPARE(player.state(), AudioPlayer::State::Stopped);
        }
        qInfo("%d of 300 damaged files played", played);
    }
};

QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
