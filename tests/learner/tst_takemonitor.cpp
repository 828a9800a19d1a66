// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// When a take ends by itself and what the level meter warns about, from
// scripted sequences of block levels (one block = 0.1 s).
#include "learner/takemonitor.h"

#include <QTest>

using namespace orvalen;
using Verdict = TakeMonitor::Verdict;

// Registers the verdict enum so it can serve as a test column; the list of blocks below needs the
// same.
Q_DECLARE_METATYPE(TakeMonitor::Verdict)

namespace {
struct Block {
    double peakDb;
    double rmsDb;
};
// Speech peaks at -6 dB with -20 dB RMS, room tone sits at -50/-60 dB, and a clipped block peaks
// at 0 dB.
const Block kSpeech{-6, -20};
const Block kRoom{-50, -60};
const Block kClip{0, -8};
} // namespace
Q_DECLARE_METATYPE(QList<Block>)

class TestTakeMonitor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdicts_data()
    {
        QTest::addColumn<QList<Block>>("blocks");
        QTest::addColumn<double>("maxSeconds");
        QTest::addColumn<Verdict>("last");
        QTest::addColumn<int>("endsAfterBlocks"); // -1: never
        QTest::addColumn<bool>("clipping");
        QTest::addColumn<bool>("tooQuiet");

        QList<Block> spoken{kRoom, kRoom, kSpeech, kSpeech, kSpeech};
        QList<Block> thenQuiet = spoken;
        for (int i = 0; i < 8; ++i)
            thenQuiet << kRoom;
        // Five blocks with speech from the third, then eight room blocks: 0.8 s of quiet ends the
        // take at block 13.
        QTest::addRow("0.8 s quiet after speech ends the take")
            << thenQuiet << 0.0 << Verdict::SpeechEnded << 13 << false << false;
        QList<Block> shortBreath = spoken;
        // Three quiet blocks, then speech again, then two more: the quiet never reaches eight
        // blocks in a row.
        shortBreath << kRoom << kRoom << kRoom << kSpeech << kRoom << kRoom;
        QTest::addRow("a short breath does not") << shortBreath << 0.0 << Verdict::Continue << -1 << false << false;
        QList<Block> silentRoom(20, kRoom);
        QTest::addRow("quiet before any speech does not, but warns")
            << silentRoom << 0.0 << Verdict::Continue << -1 << false << true;
        // Thirty speech blocks against a 2.0 s limit end at block 20, since each block counts 0.1
        // s. The rows with 0.0 never end by time.
        QTest::addRow("time limit") << QList<Block>(30, kSpeech) << 2.0 << Verdict::TimeUp << 20 << false << false;
        QList<Block> clipped = spoken;
        clipped << kClip;
        QTest::addRow("clipping") << clipped << 0.0 << Verdict::Continue << -1 << true << false;
    }
    void verdicts()
    {
        QFETCH(QList<Block>, blocks);
        QFETCH(double, maxSeconds);
        QFETCH(Verdict, last);
        QFETCH(int, endsAfterBlocks);
        QFETCH(bool, clipping);
        QFETCH(bool, tooQuiet);
        TakeMonitor monitor(maxSeconds);
        Verdict verdict = Verdict::Continue;
        int fed = 0;
        // Feeding stops at the first verdict other than Continue, so fed includes the ending
        // block; rows that never end feed every block.
        for (const Block &b : blocks) {
            verdict = monitor.feed(b.peakDb, b.rmsDb, 0.1);
            ++fed;
            if (verdict != Verdict::Continue)
                break;
        }
        QCOMPARE(verdict, last);
        if (endsAfterBlocks >= 0)
            QCOMPARE(fed, endsAfterBlocks);
        QCOMPARE(monitor.clipping(), clipping);
        QCOMPARE(monitor.tooQuiet(), tooQuiet);
    }
};

QTEST_GUILESS_MAIN(TestTakeMonitor)
#include "tst_takemonitor.moc"
