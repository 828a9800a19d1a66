// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Take files that are not what they claim: garbage, empty, a header that
// promises 2^36 frames over one second of sound. Reading them for the
// comparison or back into memory says what is wrong, or reads what is
// really there, and never sets aside memory for what the header claims.
#include "analysis/monosignal.h"
#include "learner/takefile.h"
#include "soundfixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// Both tests expect exactly kRate frames back from a readable file, so the one-second signal built
// at this rate must come back as 16000 frames.
constexpr int kRate = 16000;
// 2^36 - 1 = 68,719,476,735 frames is the count written into the huge header. At 16000 frames a
// second that claims about 4,294,967 seconds, while readBack expects only kRate frames from the
// same file.
constexpr std::uint64_t kHugeClaim = (std::uint64_t(1) << 36) - 1;

// The int value of each kind is both the number in its file name (take-0 to take-3) and the value
// carried by the data tables' int column, so reordering the kinds changes both.
enum class Kind { Good, Garbage, Empty, HugeHeader };

// Returns an empty string when the file could not be written, so each test stops at its QVERIFY
// rather than reading a file that is not there. Every kind has its own name in the one shared
// folder, so making the same kind again overwrites that file.
QString makeFile(const QTemporaryDir &dir, Kind kind)
{
    const QString path = dir.filePath(QStringLiteral("take-%1.flac").arg(int(kind)));
    const Pcm second = makeSignal(1.0, kRate, 1);
    bool ok = false;
    switch (kind) {
    case Kind::Good:
        ok = writeSound(path, second, kRate, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        break;
    case Kind::Garbage: {
        QFile f(path);
        // The content starts with the four-byte FLAC marker, but the rest is 25 characters of text
        // repeated 200 times, 5,000 bytes in all. The write counts as done when any byte was
        // written.
        ok = f.open(QIODevice::WriteOnly) && f.write(QByteArray("fLaC not a stream at all ").repeated(200)) > 0;
        break;
    }
    case Kind::Empty: {
        QFile f(path);
        // Opening for writing creates the file, or truncates it, to zero bytes; nothing is
        // written.
        ok = f.open(QIODevice::WriteOnly);
        break;
    }
    case Kind::HugeHeader:
        ok = writeFlacClaiming(path, second, kRate, 1, kHugeClaim);
        break;
    }
    return ok ? path : QString();
}

} // namespace

class TestBadTakeFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void decodedForTheComparison_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("good") << int(Kind::Good) << true;
        QTest::newRow("garbage") << int(Kind::Garbage) << false;
        QTest::newRow("empty") << int(Kind::Empty) << false;
        // The comparison decoder refuses the huge header outright, while readBack below reads the
        // same file.
        QTest::newRow("header claims 2^36 frames") << int(Kind::HugeHeader) << false;
    }
    void decodedForTheComparison()
    {
        QFETCH(int, kind);
        QFETCH(bool, decodes);
        const QString path = makeFile(m_dir, Kind(kind));
        QVERIFY(!path.isEmpty());
        QString error;
        const auto signal = decodeMono(path, 0, -1, &error);
        QCOMPARE(signal.has_value(), decodes);
        if (decodes) {
            QCOMPARE(signal->sampleRate, kRate);
            // One second of mono sound at kRate is kRate samples.
            QCOMPARE(signal->samples.size(), std::size_t(kRate));
        } else {
            // The error text is checked only on refusal; on success it is not looked at.
            QVERIFY(!error.isEmpty());
        }
    }

    void readBack_data()
    {
        QTest::addColumn<int>("kind");
        // The expected outcome is derived from this column: a read must succeed exactly when
        // frames is 0 or more.
        QTest::addColumn<int>("frames"); // -1: refused
        QTest::newRow("good") << int(Kind::Good) << kRate;
        QTest::newRow("garbage") << int(Kind::Garbage) << -1;
        QTest::newRow("empty") << int(Kind::Empty) << -1;
        // The header's claim is not used: only the frames really in the stream are counted, the
        // same kRate as the good file.
        QTest::newRow("header claims 2^36 frames") << int(Kind::HugeHeader) << kRate; // what is there
    }
    void readBack()
    {
        QFETCH(int, kind);
        QFETCH(int, frames);
        const QString path = makeFile(m_dir, Kind(kind));
        QVERIFY(!path.isEmpty());
        TakeAudio take;
        QString error;
        const bool read = readTakeFile(path, &take, &error);
        QCOMPARE(read, frames >= 0);
        if (read) {
            QCOMPARE(take.frames(), std::int64_t(frames));
            QCOMPARE(take.sampleRate, kRate);
        } else {
            // The message must name the file it is about, not only the fault.
            QVERIFY(error.contains(path));
        }
    }
};

QTEST_GUILESS_MAIN(TestBadTakeFiles)
#include "tst_badtakefiles.moc"
