// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The component's behaviour, the same for every output: built once for the
// WAV writer and the silent clock, and once more (with ORVALEN_DEVICE_OUTPUT)
// for the sound device, run against the PulseAudio null sink of test.sh.
#include "player/engine/audioplayer.h"
#include "player/engine/packetscan.h"
#include "player/engine/positionunits.h"
#include "player/engine/silentclockoutput.h"
#include "player/engine/wavfileoutput.h"
#ifdef ORVALEN_DEVICE_OUTPUT
#include "player/engine/deviceoutput.h"
#include "player/engine/pulseoutput.h"
#endif
#include "soundfixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sndfile.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <functional>
#include <memory>

using namespace orvalen;

namespace {
constexpr uid_t kNobody = 65534;
}
using namespace orvalen::test;

namespace {

constexpr int kRate = 44100;

// Everything the component tells, in order, and a hook that acts on each
// position from inside the handler.
struct Events {
    QList<int> positions;
    QStringList log; // "12", "end"
    int ended = 0;
    int depth = 0;
    int maxDepth = 0;
    std::function<void(int)> onPosition;

    void attach(AudioPlayer &player)
    {
        QObject::connect(&player, &AudioComponent::PositionChanged, &player, [this](std::int32_t p) {
            maxDepth = std::max(maxDepth, ++depth);
            positions << p;
            log << QString::number(p);
            if (onPosition)
                onPosition(p);
            --depth;
        });
        QObject::connect(&player, &AudioComponent::PlaybackEnded, &player, [this] {
            ++ended;
            log << QStringLiteral("end");
        });
    }
    // Positions since index `from` form the run first, first+1, ... .
    bool consecutive(qsizetype from, int first) const
    {
        for (qsizetype i = from; i < positions.size(); ++i)
            if (positions[i] != first + int(i - from))
                return false;
        return true;
    }
};

// An output that breaks down in a run: it fails after 100 ms of audio, or
// (paced) its clock stops after 50 ms.
class BrokenOutput final : public AudioOutput {
public:
    enum Mode { Fails, Stalls };
    explicit BrokenOutput(Mode mode) : m_mode(mode) {}
    bool start(const PcmFormat &) override
    {
        m_written = 0;
        m_running = true;
        return true;
    }
    void stop() override { m_running = false; }
    std::int64_t framesFree() const override { return m_running && !hasFailed() ? 4410 : 0; }
    std::int64_t write(const std::int16_t *, std::int64_t count) override
    {
        m_written += count;
        return count;
    }
    std::int64_t framesHeard() const override
    {
        return m_mode == Stalls ? std::min<std::int64_t>(m_written, 2205) : m_written;
    }
    bool isPaced() const override { return m_mode == Stalls; }
    bool hasFailed() const override { return m_mode == Fails && m_written >= 4410; }
    QString errorString() const override { return QStringLiteral("the device went away"); }

private:
    Mode m_mode;
    std::int64_t m_written = 0;
    bool m_running = false;
};

} // namespace

class TestAudioPlayer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_song;  // 1.5 s VBR MP3 with header
    QString m_other; // 1.0 s CBR MP3, same format
    Pcm m_songReference;
    QString m_longPiece; // 10 s header-less VBR, made into files over 1 MB
    Pcm m_longReference;
    int m_longCopies = 0;
    int m_wavCount = 0;
    WavFileOutput *m_wav = nullptr; // output of the last player made, when it is the WAV writer

    std::unique_ptr<AudioPlayer> makePlayer(const QString &output)
    {
        m_wav = nullptr;
        if (output == QLatin1String("wav")) {
            auto wav = std::make_unique<WavFileOutput>(m_dir.filePath(QStringLiteral("out%1.wav").arg(++m_wavCount)));
            m_wav = wav.get();
            return std::make_unique<AudioPlayer>(std::move(wav));
        }
#ifdef ORVALEN_DEVICE_OUTPUT
        if (output == QLatin1String("device"))
            return std::make_unique<AudioPlayer>(std::make_unique<PulseOutput>());
        if (output == QLatin1String("qt sink"))
            return std::make_unique<AudioPlayer>(std::make_unique<DeviceOutput>());
#endif
        return std::make_unique<AudioPlayer>(std::make_unique<SilentClockOutput>());
    }

    // A fresh copy of the long MP3 each time: no index of it is known yet.
    QString copyOfLongMp3()
    {
        return repeatFile(m_longPiece, 10, m_dir.filePath(QStringLiteral("long%1.mp3").arg(++m_longCopies)));
    }

    Pcm rendered()
    {
        m_wav->close();
        return readSound(m_wav->path());
    }

    static void addOutputs()
    {
        QTest::addColumn<QString>("output");
#ifdef ORVALEN_DEVICE_OUTPUT
        QTest::newRow("device") << QStringLiteral("device");
        // The fallback without PulseAudio: Qt Multimedia's sink.
        QTest::newRow("qt sink") << QStringLiteral("qt sink");
#else
        QTest::newRow("wav") << QStringLiteral("wav");
        QTest::newRow("clock") << QStringLiteral("clock");
#endif
    }

    QString makeMp3(const QString &name, Mp3Kind kind, double seconds, unsigned seed)
    {
        const QString path = m_dir.filePath(name);
        if (!writeMp3(path, kind, makeSignal(seconds, kRate, 2, seed), kRate, 2))
            return {};
        return path;
    }

    // A WAV header claiming `frames` frames of 8 kHz 8-bit mono; the data is
    // a hole in a sparse file, so it costs no disk space.
    QString makeLongWav(const QString &name, qint64 frames)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        auto le32 = [](quint32 v) {
            const char bytes[4] = {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
            return QByteArray(bytes, 4);
        };
        QByteArray header = "RIFF" + le32(quint32(36 + frames)) + "WAVEfmt " + le32(16);
        header += QByteArray("\x01\x00\x01\x00", 4) + le32(8000) + le32(8000) + QByteArray("\x01\x00\x08\x00", 4);
        header += "data" + le32(quint32(frames));
        file.write(header);
        file.resize(header.size() + frames);
        return path;
    }

private Q_SLOTS:
#ifdef ORVALEN_DEVICE_OUTPUT
    // Qt's sink finds no output on a machine where Qt Multimedia reaches no
    // sound server: its rows are skipped there, and say so.
    void init()
    {
        const QByteArray tag = QTest::currentDataTag() ? QByteArray(QTest::currentDataTag()) : QByteArray();
        if (tag.startsWith("qt sink") && !DeviceOutput::isAvailable())
            QSKIP("Qt Multimedia finds no sound output");
    }
#endif

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
#ifdef ORVALEN_DEVICE_OUTPUT
        QVERIFY2(PulseOutput::isAvailable(),
                 "no sound output: run under test.sh or scripts/sound-server.sh (PulseAudio null sink)");
#endif
        m_song = makeMp3(QStringLiteral("song.mp3"), Mp3Kind::VbrXing, 1.5, 3);
        m_other = makeMp3(QStringLiteral("other.mp3"), Mp3Kind::Cbr, 1.0, 4);
        QVERIFY(!m_song.isEmpty() && !m_other.isEmpty());
        m_songReference = referenceDecode(m_song, 2);
        QCOMPARE(qsizetype(m_songReference.size()), qsizetype(1.5 * kRate) * 2);
#ifndef ORVALEN_DEVICE_OUTPUT
        m_longPiece = makeMp3(QStringLiteral("piece.mp3"), Mp3Kind::VbrHeaderless, 10, 5);
        QVERIFY(!m_longPiece.isEmpty());
        m_longReference = referenceDecode(copyOfLongMp3(), 2, kHeaderlessDelay);
        QVERIFY(!m_longReference.empty());
#endif
    }

    void openFailsCleanly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("none.mp3"));
        QTest::newRow("empty name") << QString();
        QTest::newRow("folder") << m_dir.path();
        const QString empty = m_dir.filePath(QStringLiteral("empty.mp3"));
        QFile(empty).open(QIODevice::WriteOnly);
        QTest::newRow("zero-length") << empty;
        const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
        QFile textFile(text);
        textFile.open(QIODevice::WriteOnly);
        textFile.write("Good morning. How are you today?\n");
        textFile.close();
        QTest::newRow("text") << text;
        const QString noise = m_dir.filePath(QStringLiteral("noise.mp3"));
        QFile noiseFile(noise);
        noiseFile.open(QIODevice::WriteOnly);
        QRandomGenerator rng(99);
        for (int i = 0; i < 4096; ++i)
            noiseFile.putChar(char(rng.generate() & 0x7f)); // no frame sync bytes
        noiseFile.close();
        QTest::newRow("random bytes") << noise;
        const QString head = m_dir.filePath(QStringLiteral("head.mp3"));
        QFile::copy(m_song, head);
        QFile::resize(head, 300); // the header frame, cut short
        QTest::newRow("cut inside the header") << head;
        QTest::newRow("one unit too long (1000000)") << makeLongWav(QStringLiteral("long.wav"), 80'000'000);
        QTest::newRow("ten hours") << makeLongWav(QStringLiteral("longer.wav"), 288'000'000);
        const QString locked = m_dir.filePath(QStringLiteral("locked.mp3"));
        QFile::copy(m_song, locked);
        QFile::setPermissions(locked, QFileDevice::Permissions());
        QTest::newRow("unreadable") << locked;
    }

    void openFailsCleanly()
    {
        QFETCH(QString, path);
        // Root reads every file: as root, the open runs with an ordinary
        // user's file access (this thread's file-system user, which drops
        // root's right to read past permissions).
        const bool asNobody = QTest::currentDataTag() == QLatin1String("unreadable") && geteuid() == 0;
        auto player = makePlayer(QStringLiteral("wav"));
        Events events;
        events.attach(*player);
        QVERIFY(player->Open(m_song, QString()));
        QVERIFY(player->Play());
        if (asNobody)
            setfsuid(kNobody);
        const bool opened = player->Open(path, QString());
        if (asNobody) {
            setfsuid(0);
            QCOMPARE(int(setfsuid(0)), 0); // back to root's own access
        }
        QVERIFY(!opened);
        QVERIFY(!player->errorString().isEmpty());
        QVERIFY(!player->isOpen());
        QVERIFY(!player->Play());
        QVERIFY(!player->Pause());
        QVERIFY(!player->Seek(10));
        QVERIFY(player->Stop());
        QTest::qWait(50);
        QVERIFY(events.log.isEmpty());
        QCOMPARE(m_wav->framesWritten(), std::int64_t(0));
        // still usable
        QVERIFY2(player->Open(m_song, QString()), qPrintable(player->errorString()));
        QVERIFY(player->errorString().isEmpty());
    }

    void opensTheLongestAddressableFile()
    {
        AudioPlayer player(std::make_unique<SilentClockOutput>());
        QVERIFY2(player.Open(makeLongWav(QStringLiteral("longest.wav"), 79'999'920), QString()),
                 qPrintable(player.errorString()));
        QCOMPARE(player.length(), 999999);
        QVERIFY(player.Seek(999999));
        QCOMPARE(player.position(), 999999);
    }

    void nothingHappensWithoutAFile_data()
    {
        addOutputs();
    }
    void nothingHappensWithoutAFile()
    {
        QFETCH(QString, output);
        auto player = makePlayer(output);
        Events events;
        events.attach(*player);
        QVERIFY(!player->Play());
        QVERIFY(!player->errorString().isEmpty());
        QVERIFY(!player->Pause());
        QVERIFY(!player->Seek(5));
        QVERIFY(!player->SeekMs(5));
        QVERIFY(player->Stop());
        player->Close();
        QTest::qWait(100);
        QVERIFY(events.log.isEmpty());
        QCOMPARE(player->positionMs(), qint64(0));
        // Close, then Play without a new Open
        QVERIFY(player->Open(m_song, QString()));
        player->Close();
        QVERIFY(!player->Play());
        QTest::qWait(100);
        QVERIFY(events.log.isEmpty());
        if (m_wav)
            QCOMPARE(m_wav->framesWritten(), std::int64_t(0));
    }

    // Every unit from 0 to the last, in order, then PlaybackEnded once; the
    // positions are what has been heard, never ahead of the clock.
    void playsToTheEndReportingEveryUnit_data()
    {
        addOutputs();
    }
    void playsToTheEndReportingEveryUnit()
    {
        QFETCH(QString, output);
        auto player = makePlayer(output);
        Events events;
        QElapsedTimer clock;
        qint64 earliest = 1'000'000; // ms a position came before its audio could have been heard
        events.onPosition = [&](int p) { earliest = std::min(earliest, clock.elapsed() - p * 10); };
        events.attach(*player);
        QVERIFY(player->Open(m_song, QString()));
        QCOMPARE(player->length(), 150);
        QCOMPARE(player->lengthMs(), qint64(1500));
        QCOMPARE(player->sampleRate(), kRate);
        clock.start();
        QVERIFY(player->Play());
        QTRY_COMPARE_WITH_TIMEOUT(events.ended, 1, 10000);
        QCOMPARE(events.positions.size(), 151);
        QVERIFY(events.consecutive(0, 0));
        QCOMPARE(events.log.last(), QStringLiteral("end"));
        QCOMPARE(player->state(), AudioPlayer::State::Stopped);
        QCOMPARE(player->position(), 0);
        QCOMPARE(events.maxDepth, 1);
        if (m_wav) {
            const Pcm out = rendered();
            QCOMPARE(out.size(), m_songReference.size());
            QCOMPARE(countWrongFrames(out, m_songReference, 0, 2), 0);
        } else {
            // A sound server's latency estimate wobbles under load; a position
            // taken from the decoder instead of the sound heard would still be a
            // whole output buffer (200 ms) early.
            const qint64 allowed = output == QStringLiteral("device") || output == QStringLiteral("qt sink") ? 100 : 20;
            QVERIFY2(earliest >= -allowed, qPrintable(QStringLiteral("a position came %1 ms early").arg(-earliest)));
            QVERIFY(clock.elapsed() >= 1450);
        }
        // after the end: stopped at the start
        QVERIFY(player->Play());
        QTRY_VERIFY_WITH_TIMEOUT(events.positions.size() > 152, 5000);
        QCOMPARE(events.positions[151], 0);
        QVERIFY(player->Stop());
    }

    void stopEndsThePlaybackAtOnce_data()
    {
        addOutputs();
    }
    void stopEndsThePlaybackAtOnce()
    {
        QFETCH(QString, output);
        auto player = makePlayer(output);
        Events events;
        events.attach(*player);
        QVERIFY(player->Open(m_song, QString()));
        QVERIFY(player->Play());
        QVERIFY(player->Stop());   // while playing
        QCOMPARE(events.ended, 1); // during the call
        QVERIFY(player->Stop());   // stopped already: nothing to end
        QTest::qWait(150);
        QCOMPARE(events.ended, 1);
        QVERIFY(events.positions.isEmpty());

        events.onPosition = [&](int p) {
            if (p == 5)
                player->Pause();
        };
        QVERIFY(player->Play());
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), AudioPlayer::State::Paused, 5000);
        QCOMPARE(events.ended, 1); // Pause ends nothing
        QVERIFY(player->Stop());   // paused counts as playing
        QCOMPARE(events.ended, 2);
        QCOMPARE(events.positions, (QList<int>{0, 1, 2, 3, 4, 5}));
        // Play starts from the beginning again; Close ends nothing
        QVERIFY(player->Play());
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), AudioPlayer::State::Paused, 5000);
        QCOMPARE(events.positions.mid(6), (QList<int>{0, 1, 2, 3, 4, 5}));
        QVERIFY(player->Play());
        player->Close();
        QTest::qWait(100);
        QCOMPARE(events.ended, 2);
        QVERIFY(!player->isOpen());
    }

    // The order a range start uses: Play, Pause, Seek, Play. Nothing of the
    // first Play is heard or told; the first position is the seek target.
    void rangeStartOrderBeginsAtTheTarget_data()
    {
        addOutputs();
    }
    void rangeStartOrderBeginsAtTheTarget()
    {
        QFETCH(QString, output);
        auto player = makePlayer(output);
        Events events;
        events.attach(*player);
        QVERIFY(player->Open(m_song, QString()));
        QVERIFY(player->Play());
        QVERIFY(player->Pause());
        QVERIFY(player->Seek(97));
        QCOMPARE(player->position(), 97);
        QVERIFY(player->Play());
        QTRY_COMPARE_WITH_TIMEOUT(events.ended, 1, 5000);
        QCOMPARE(events.positions.value(0), 97);
        QVERIFY(events.consecutive(0, 97));
        QCOMPARE(events.positions.last(), 150);
        if (m_wav) {
            const Pcm out = rendered();
            QCOMPARE(qint64(out.size()) / 2, qint64(m_songReference.size()) / 2 - framesAtUnit(97, kRate));
            QCOMPARE(countWrongFrames(out, m_songReference, framesAtUnit(97, kRate), 2), 0);
        }
    }

    void seekWhileStoppedOrPausedMovesTheHeldPosition_data()
    {
        addOutputs();
    }
    void seekWhileStoppedOrPausedMovesTheHeldPosition()
    {
        QFETCH(QString, output);
        auto player = makePlayer(output);
        Events events;
        events.attach(*player);
        QVERIFY(player->Open(m_song, QString()));
        QVERIFY(player->Seek(60)); // stopped
        QCOMPARE(player->state(), AudioPlayer::State::Stopped);
        QTest::qWait(50);
        QVERIFY(events.log.isEmpty());
        int heardAtCall = -1;
        events.onPosition = [&](int p) {
            if (p == 64) {
                heardAtCall = player->position();
                player->Pause();
            }
        };
        QVERIFY(player->Play());
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), AudioPlayer::State::Paused, 5000);
        QCOMPARE(events.positions, (QList<int>{60, 61, 62, 63, 64}));
        // Pause holds what was heard at the call: exactly 64 when rendering; a
        // paced output may have gone on (more on a loaded machine, where the
        // notification comes late), never less.
        QVERIFY(player->position() >= 64);
        QVERIFY(player->position() == heardAtCall || (!m_wav && player->position() == heardAtCall + 1));
        if (m_wav)
            QCOMPARE(player->position(), 64);
        QVERIFY(player->Seek(20)); // paused
        QCOMPARE(player->state(), AudioPlayer::State::Paused);
        QCOMPARE(player->position(), 20);
        events.onPosition = {};
        QVERIFY(player->Play());
        QTRY_VERIFY_WITH_TIMEOUT(events.positions.size() > 5, 5000);
        QCOMPARE(events.positions[5], 20);
        QVERIFY(player->Stop());
        // past the end goes to the end; before the start is refused
        QVERIFY(player->Seek(5000));
        QCOMPARE(player->position(), 150);
        QVERIFY(!player->Seek(-1));
        QCOMPARE(player->position(), 150);
    }

    // Operations called from inside the PositionChanged handler: never a
    // re-entered handler, never a position from before the call after it.
    void operationsFromInsideTheHandler_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("action");
        const QStringList actions{"seek forward", "seek back",        "pause", "stop", "close",
                                  "other file",   "seek past the end"};
        for (const char *output :
#ifdef ORVALEN_DEVICE_OUTPUT
             {"device", "qt sink"}
#else
             {"wav", "clock"}
#endif
        )
            for (const QString &action : actions)
                QTest::addRow("%s, %s", output, qPrintable(action)) << QString::fromLatin1(output) << action;
    }

    void operationsFromInsideTheHandler()
    {
        QFETCH(QString, output);
        QFETCH(QString, action);
        auto player = makePlayer(output);
        Events events;
        events.attach(*player);
        qsizetype actedAt = -1; // index of the last position before the action took effect
        int heardAtCall = -1;
        events.onPosition = [&](int p) {
            if (p != 10 || actedAt >= 0)
                return;
            actedAt = events.positions.size() - 1;
            heardAtCall = player->position();
            if (action == QLatin1String("seek forward")) {
                player->Seek(120);
            } else if (action == QLatin1String("seek back")) {
                player->Seek(3);
            } else if (action == QLatin1String("pause")) {
                player->Pause();
            } else if (action == QLatin1String("stop")) {
                player->Stop();
                QCOMPARE(events.ended, 1); // inside Stop, inside this handler
            } else if (action == QLatin1String("close")) {
                player->Close();
            } else if (action == QLatin1String("other file")) {
                // the notebook's change of file
                player->Close();
                QVERIFY(player->Open(m_other, QString()));
                player->Play();
                player->Pause();
                player->Seek(40);
                player->Play();
            } else if (action == QLatin1String("seek past the end")) {
                player->Seek(100000);
            }
        };
        QVERIFY(player->Open(m_song, QString()));
        QVERIFY(player->Play());
        QTRY_VERIFY_WITH_TIMEOUT(actedAt >= 0, 5000);
        QCOMPARE(events.positions.mid(0, actedAt + 1), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

        if (action == QLatin1String("pause") || action == QLatin1String("close")) {
            QTest::qWait(300);
            QCOMPARE(events.positions.size(), actedAt + 1);
            QCOMPARE(events.ended, 0);
            if (action == QLatin1String("pause")) {
                // What was heard at the call; a late notification on a loaded
                // machine reports 10 when more has been heard.
                const int held = player->position();
                QVERIFY(held >= 10);
                QVERIFY(held == heardAtCall || (!m_wav && held == heardAtCall + 1));
                if (m_wav)
                    QCOMPARE(held, 10);
                QVERIFY(player->Play()); // plays on from there
                QTRY_COMPARE_WITH_TIMEOUT(events.ended, 1, 5000);
                QVERIFY(events.consecutive(actedAt + 1, held));
                QCOMPARE(events.positions.last(), 150);
                if (m_wav) // not a frame lost or doubled at the pause
                    QCOMPARE(countWrongFrames(rendered(), m_songReference, 0, 2), 0);
            } else {
                QVERIFY(!player->isOpen());
            }
        } else if (action == QLatin1String("stop")) {
            QTest::qWait(300);
            QCOMPARE(events.positions.size(), actedAt + 1);
            QCOMPARE(events.ended, 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(events.ended, 1, 8000);
            const int first = action == QLatin1String("seek forward") ? 120
                              : action == QLatin1String("seek back")  ? 3
                              : action == QLatin1String("other file") ? 40
                                                                      : 150;
            const int last = action == QLatin1String("other file") ? 100 : 150;
            QCOMPARE(events.positions.value(actedAt + 1), first);
            QVERIFY(events.consecutive(actedAt + 1, first));
            QCOMPARE(events.positions.last(), last);
            QCOMPARE(events.log.last(), QStringLiteral("end"));
        }
        QCOMPARE(events.maxDepth, 1);
    }

    // A sentence play as the sentence player does it: Open, Seek to the
    // start, Play, Pause at the first position past the end. The WAV output
    // then holds exactly the frames from the start's frame to the end's
    // next unit, for every kind of file.
    void sentencePlaysAreFrameExact_data()
    {
        QTest::addColumn<int>("kind"); // Mp3Kind, or -1 for WAV
        QTest::newRow("wav") << -1;
        QTest::newRow("mp3 CBR") << int(Mp3Kind::Cbr);
        QTest::newRow("mp3 VBR Xing") << int(Mp3Kind::VbrXing);
        QTest::newRow("mp3 VBR header-less") << int(Mp3Kind::VbrHeaderless);
    }

    void sentencePlaysAreFrameExact()
    {
        QFETCH(int, kind);
        const Pcm source = makeSignal(8, kRate, 2, 11);
        const QString path = m_dir.filePath(QStringLiteral("sentences%1.%2").arg(kind).arg(kind < 0 ? "wav" : "mp3"));
        std::int64_t trim = 0;
        if (kind < 0) {
            QVERIFY(writeSound(path, source, kRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        } else {
            QVERIFY(writeMp3(path, Mp3Kind(kind), source, kRate, 2));
            trim = Mp3Kind(kind) == Mp3Kind::VbrHeaderless ? kHeaderlessDelay : 0;
        }
        const Pcm reference = referenceDecode(path, 2, trim);
        QVERIFY(!reference.empty());

        auto player = makePlayer(QStringLiteral("wav"));
        int endLimit = 0;
        Events events;
        events.onPosition = [&](int p) {
            if (p > endLimit)
                player->Pause();
        };
        events.attach(*player);
        QRandomGenerator rng(kind + 100);
        std::int64_t renderedBefore = 0;
        QList<QPair<int, int>> segments;
        for (int i = 0; i < 8; ++i) {
            const int start = int(rng.bounded(700));
            segments.append({start, start + 5 + int(rng.bounded(90))});
        }
        segments.append({0, 40});    // from the very start
        segments.append({700, 799}); // up to the last unit
        for (const auto &[start, end] : segments) {
            QVERIFY(player->Open(path, QString()));
            QVERIFY(player->Seek(start));
            endLimit = end;
            QVERIFY(player->Play());
            QTRY_VERIFY_WITH_TIMEOUT(player->state() != AudioPlayer::State::Playing, 5000);
            const std::int64_t from = framesAtUnit(start, kRate);
            const std::int64_t to = std::min<std::int64_t>(framesAtUnit(end + 1, kRate), reference.size() / 2);
            QCOMPARE(m_wav->framesWritten() - renderedBefore, to - from);
            renderedBefore = m_wav->framesWritten();
        }
        const Pcm out = rendered();
        std::int64_t offset = 0;
        for (const auto &[start, end] : segments) {
            const std::int64_t from = framesAtUnit(start, kRate);
            const std::int64_t frames =
                std::min<std::int64_t>(framesAtUnit(end + 1, kRate), reference.size() / 2) - from;
            const Pcm piece(out.begin() + offset * 2, out.begin() + (offset + frames) * 2);
            const std::int64_t wrong = countWrongFrames(piece, reference, from, 2);
            QVERIFY2(wrong == 0,
                     qPrintable(QStringLiteral("%1 wrong frames in %2..%3").arg(wrong).arg(start).arg(end)));
            offset += frames;
        }
    }

    void millisecondAccessForTheRecorder()
    {
        auto player = makePlayer(QStringLiteral("wav"));
        QCOMPARE(player->lengthMs(), qint64(0));
        QVERIFY(player->Open(m_song, QString()));
        QCOMPARE(player->lengthMs(), qint64(1500));
        QVERIFY(player->SeekMs(1234));
        QCOMPARE(player->positionMs(), qint64(1234));
        QCOMPARE(player->position(), 123);
        QVERIFY(player->Play());
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), AudioPlayer::State::Stopped, 5000);
        const Pcm out = rendered();
        const std::int64_t from = framesAtMs(1234, kRate);
        QCOMPARE(qint64(out.size()) / 2, qint64(m_songReference.size()) / 2 - from);
        QCOMPARE(countWrongFrames(out, m_songReference, from, 2), 0);
    }

    void reportsTheSilentClock()
    {
        QVERIFY(AudioPlayer(std::make_unique<SilentClockOutput>()).usesSilentClock());
        QVERIFY(
            !AudioPlayer(std::make_unique<WavFileOutput>(m_dir.filePath(QStringLiteral("x.wav")))).usesSilentClock());
    }

#ifndef ORVALEN_DEVICE_OUTPUT
    // A broken output ends the playback instead of leaving it hanging.
    void outputBreakdownEndsThePlayback_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("lastPosition");
        QTest::newRow("output fails") << int(BrokenOutput::Fails) << 10;
        QTest::newRow("output clock stops") << int(BrokenOutput::Stalls) << 5;
    }

    void outputBreakdownEndsThePlayback()
    {
        QFETCH(int, mode);
        QFETCH(int, lastPosition);
        AudioPlayer player(std::make_unique<BrokenOutput>(BrokenOutput::Mode(mode)));
        Events events;
        events.attach(player);
        QVERIFY(player.Open(m_song, QString()));
        QVERIFY(player.Play());
        QTRY_COMPARE_WITH_TIMEOUT(events.ended, 1, 10000);
        QCOMPARE(events.positions.last(), lastPosition);
        QVERIFY(events.consecutive(0, 0));
        QVERIFY(!player.errorString().isEmpty());
        QCOMPARE(player.state(), AudioPlayer::State::Stopped);
        QVERIFY(player.isOpen()); // and it can play again
    }

    // The WAV writer holds one format; a file in another one cannot play
    // into it, and Play says so.
    void playFailsWhenTheOutputRefusesTheFormat()
    {
        auto player = makePlayer(QStringLiteral("wav"));
        Events events;
        events.attach(*player);
        QVERIFY(player->Open(m_song, QString()));
        QVERIFY(player->Play());
        QTRY_COMPARE_WITH_TIMEOUT(events.ended, 1, 5000);
        const QString mono = m_dir.filePath(QStringLiteral("mono.wav"));
        QVERIFY(writeSound(mono, makeSignal(1, 22050, 1), 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        QVERIFY(player->Open(mono, QString()));
        QVERIFY(player->Seek(10));
        QVERIFY(!player->Play());
        QVERIFY(player->errorString().contains(QLatin1String("format")));
        QCOMPARE(player->state(), AudioPlayer::State::Stopped);
        QCOMPARE(player->position(), 10);
        QTest::qWait(50);
        QCOMPARE(events.ended, 1);
        QCOMPARE(events.positions.size(), 151);
    }
#endif

#ifndef ORVALEN_DEVICE_OUTPUT
    // A long MP3 whose index was not read ahead: Open returns while its scan
    // is under way (the test holds the scan, as a slow disk would), nothing
    // is played or told until the index is there, and then the sentence
    // starts on its very frame. A position past the end goes to the end.
    void longFileOpensBeforeItsIndexIsRead_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("start");
        for (const char *output : {"wav", "clock"}) {
            QTest::addRow("%s, into the middle", output) << QString::fromLatin1(output) << 4123;
            QTest::addRow("%s, past the end", output) << QString::fromLatin1(output) << 999999;
        }
    }

    void longFileOpensBeforeItsIndexIsRead()
    {
        QFETCH(QString, output);
        QFETCH(int, start);
        const QString path = copyOfLongMp3();
        QVERIFY(!path.isEmpty());
        QVERIFY(QFileInfo(path).size() > AudioDecoder::kInlineScanBytes);
        QVERIFY(PacketScanCache::instance().claim(path)); // a scan under way that never ends by itself

        auto player = makePlayer(output);
        Events events;
        const int endAt = start + 30;
        events.onPosition = [&](int p) {
            if (p > endAt)
                player->Pause();
        };
        events.attach(*player);
        QVERIFY2(player->Open(path, QString()), qPrintable(player->errorString()));
        QVERIFY(!player->hasIndex());
        QVERIFY(player->Seek(start));
        QVERIFY(player->Play());
        QTest::qWait(150);
        QVERIFY(events.log.isEmpty());
        if (m_wav)
            QCOMPARE(m_wav->framesWritten(), std::int64_t(0));
        QCOMPARE(player->state(), AudioPlayer::State::Playing);
        QVERIFY(!player->hasIndex());

        PacketScanCache::instance().abandon(path); // the player's worker reads it now
        const int lastUnit = int(unitAtFrame(qint64(m_longReference.size()) / 2, kRate));
        if (start > lastUnit) {
            QTRY_COMPARE_WITH_TIMEOUT(events.ended, 1, 10000);
            QCOMPARE(events.positions, QList<int>{lastUnit});
            QCOMPARE(player->length(), lastUnit);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), AudioPlayer::State::Paused, 10000);
        QVERIFY(player->hasIndex());
        QCOMPARE(events.positions.value(0), start);
        QVERIFY(events.consecutive(0, start));
        QCOMPARE(events.ended, 0);
        if (m_wav) {
            const Pcm out = rendered();
            QCOMPARE(qint64(out.size()) / 2, framesAtUnit(endAt + 1, kRate) - framesAtUnit(start, kRate));
            QCOMPARE(countWrongFrames(out, m_longReference, framesAtUnit(start, kRate), 2), 0);
        }
    }

    // The index shows a file longer than the last position unit: the
    // component closes it and says why, a playback started meanwhile ends
    // without a position told, and once the index is known, Open refuses
    // the file at once.
    void tooLongFileIsRefusedWhenItsIndexArrives()
    {
        const QString piece = m_dir.filePath(QStringLiteral("piece8k.mp3"));
        QVERIFY(writeMp3WithLame(piece, {QStringLiteral("-t"), QStringLiteral("-b"), QStringLiteral("8")},
                                 makeSignal(10, 8000, 1, 7), 8000, 1));
        const QString path = repeatFile(piece, 1002, m_dir.filePath(QStringLiteral("2h47.mp3")));
        QVERIFY(!path.isEmpty());
        QVERIFY(PacketScanCache::instance().claim(path));

        auto player = makePlayer(QStringLiteral("clock"));
        Events events;
        events.attach(*player);
        QVERIFY2(player->Open(path, QString()), qPrintable(player->errorString()));
        QVERIFY(player->Play());
        PacketScanCache::instance().abandon(path);
        QTRY_COMPARE_WITH_TIMEOUT(events.ended, 1, 20000);
        QVERIFY(events.positions.isEmpty());
        QVERIFY(!player->isOpen());
        QVERIFY2(player->errorString().contains(QLatin1String("longer")), qPrintable(player->errorString()));
        QVERIFY(!player->Play());
        QVERIFY(player->errorString().contains(QLatin1String("longer")));
        QVERIFY(player->Stop());
        QCOMPARE(events.ended, 1);

        QVERIFY(!player->Open(path, QString()));
        QVERIFY(player->errorString().contains(QLatin1String("longer")));
        QVERIFY(!player->isOpen());
    }
#endif

    void pathWithChineseAndSpaces_data()
    {
        addOutputs();
    }
    void pathWithChineseAndSpaces()
    {
        QFETCH(QString, output);
        const QString dir = m_dir.filePath(QStringLiteral("英语 课程"));
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/每日 一句.mp3");
        QFile::remove(path);
        QVERIFY(QFile::copy(m_other, path));
        auto player = makePlayer(output);
        Events events;
        events.attach(*player);
        QVERIFY2(player->Open(path, QString()), qPrintable(player->errorString()));
        QVERIFY(player->Seek(70));
        QVERIFY(player->Play());
        QTRY_COMPARE_WITH_TIMEOUT(events.ended, 1, 5000);
        QVERIFY(events.consecutive(0, 70));
        QCOMPARE(events.positions.last(), 100);
    }

    // The file changes under a playing component: it plays what it can and
    // ends cleanly.
    void fileChangedWhilePlaying_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("change");
        for (const char *output :
#ifdef ORVALEN_DEVICE_OUTPUT
             {"device", "qt sink"}
#else
             {"wav", "clock"}
#endif
        )
            for (const char *change : {"deleted", "truncated", "overwritten", "replaced"})
                QTest::addRow("%s, %s", output, change) << QString::fromLatin1(output) << QString::fromLatin1(change);
    }

    void fileChangedWhilePlaying()
    {
        QFETCH(QString, output);
        QFETCH(QString, change);
        const QString path = m_dir.filePath(QStringLiteral("changing.mp3"));
        QFile::remove(path);
        QVERIFY(QFile::copy(m_song, path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto player = makePlayer(output);
        Events events;
        bool changed = false;
        events.onPosition = [&](int p) {
            if (p < 30 || changed)
                return;
            changed = true;
            if (change == QLatin1String("deleted")) {
                QFile::remove(path);
            } else if (change == QLatin1String("truncated")) {
                QFile::resize(path, 4000);
            } else if (change == QLatin1String("overwritten")) {
                QFile file(path); // same name, same inode, other bytes
                QVERIFY(file.open(QIODevice::ReadWrite));
                file.seek(2000);
                file.write(QByteArray(30000, '\x55'));
            } else {
                QFile::remove(path);
                QFile::copy(m_other, path);
            }
            player->Seek(5); // read from the changed file now
        };
        events.attach(*player);
        QVERIFY(player->Open(path, QString()));
        QVERIFY(player->Play());
        QTRY_COMPARE_WITH_TIMEOUT(events.ended, 1, 8000);
        QVERIFY(changed);
        for (int p : events.positions)
            QVERIFY(p >= 0 && p <= 150);
        QCOMPARE(events.maxDepth, 1);
        QCOMPARE(player->state(), AudioPlayer::State::Stopped);
    }
};

QTEST_GUILESS_MAIN(TestAudioPlayer)
#include "tst_audioplayer.moc"
