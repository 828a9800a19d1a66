// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The import on a recording made like a course: every boundary in the true
// pause or flagged, the sentence missing from the audio and the one missing
// from the text both flagged, and no sentence after them shifted. Then the
// same from SRT times that are 1.5 s late, and from the pauses alone.

#include "importfixture.h"

#include "import/importjob.h"
#include "import/importworker.h"

#include "material/speechmargins.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <QTemporaryDir>
#include <QTest>

using namespace orvalen::import;
using orvalen::test::BoundaryTable;
using orvalen::test::boundaryTable;
using orvalen::test::ImportFixture;

namespace {

void checkAgainstFixture(const ImportOutcome &outcome, const ImportFixture &fixture)
{
    QVERIFY2(outcome.ok(), qPrintable(outcome.error));
    const BoundaryTable table = boundaryTable(outcome.items, fixture);
    QVERIFY2(table.inside * 100 >= table.boundaries * 98, qPrintable(QStringLiteral("%1 of %2 inside: %3")
                                                                         .arg(table.inside)
                                                                         .arg(table.boundaries)
                                                                         .arg(table.wrong.join(u'\n'))));
    QVERIFY2(table.wrongUnflagged == 0, qPrintable(table.wrong.join(u'\n')));
    QCOMPARE(table.sentencesMissed, 0);

    int leftOver = 0;
    for (const ImportItem &item : outcome.items) {
        if (item.sentence < 0) {
            QCOMPARE(item.flag, ItemFlag::AudioLeftOver);
            // The extra sentence, and nothing else, is the audio left over.
            const auto extra = std::find_if(fixture.spoken.begin(), fixture.spoken.end(),
                                            [](const auto &s) { return s.textIndex < 0; });
            QVERIFY(item.start <= extra->start && item.end >= extra->end);
            ++leftOver;
            continue;
        }
        if (item.sentence == fixture.missingFromAudio) {
            QCOMPARE(item.flag, ItemFlag::SentenceNotFound);
            QVERIFY(!item.hasAudio());
            continue;
        }
        // Nothing sounds before the fixture's speech but its noise.
        QVERIFY2(item.flag != ItemFlag::SoundBeforeSpeech, qPrintable(item.english));
        // Not shifted: each sentence holds its own speech.
        const auto *spoken = fixture.spokenOf(item.sentence);
        QVERIFY(spoken);
        QVERIFY2(item.start <= spoken->start && item.end >= spoken->end,
                 qPrintable(QStringLiteral("sentence %1 at %2-%3, spoken %4-%5")
                                .arg(item.sentence)
                                .arg(item.start)
                                .arg(item.end)
                                .arg(spoken->start)
                                .arg(spoken->end)));
        // Where it speaks is kept for the practice window: what it plays,
        // the speech with its margins, holds the spoken sentence (but for
        // at most 50 ms of a soft end under the noise) and little else.
        const std::int64_t heardFrom = item.speechStart - orvalen::kSpeechMarginBeforeUnits;
        const std::int64_t heardTo = item.speechEnd + orvalen::kSpeechMarginAfterUnits;
        QVERIFY2(item.speechEnd > item.speechStart && item.speechStart >= item.start && item.speechEnd <= item.end + 1
                     && heardFrom <= spoken->start && heardTo >= spoken->end - 5
                     && item.speechStart >= spoken->start - 5 && item.speechEnd <= spoken->end + 5,
                 qPrintable(QStringLiteral("sentence %1 speaks %2-%3, spoken %4-%5")
                                .arg(item.sentence)
                                .arg(item.speechStart)
                                .arg(item.speechEnd)
                                .arg(spoken->start)
                                .arg(spoken->end)));
    }
    QCOMPARE(leftOver, 1);
}

} // namespace

class TestImportAlign : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = orvalen::test::makeImportFixture(m_dir.path());
        QVERIFY2(m_fixture.ok, qPrintable(m_fixture.error));
    }

    void withText()
    {
        const std::atomic<bool> cancel{false};
        const ImportOutcome outcome = runImport({m_fixture.audioPath, m_fixture.textPath}, cancel);
        checkAgainstFixture(outcome, m_fixture);
        QCOMPARE(outcome.items.size(), size_t(41));
    }

    void withLateSubtitles()
    {
        const std::atomic<bool> cancel{false};
        const ImportOutcome outcome = runImport({m_fixture.audioPath, m_fixture.srtPath}, cancel);
        QCOMPARE(outcome.textFormat, QStringLiteral("SRT subtitles"));
        checkAgainstFixture(outcome, m_fixture);
    }

    void fromPausesAlone()
    {
        const std::atomic<bool> cancel{false};
        const ImportOutcome outcome = runImport({m_fixture.audioPath, QString()}, cancel);
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        const BoundaryTable table = boundaryTable(outcome.items, m_fixture);
        QCOMPARE(outcome.items.size(), m_fixture.spoken.size());
        QVERIFY2(table.inside * 100 >= table.boundaries * 98, qPrintable(table.wrong.join(u'\n')));
    }

    // Chords running into the first sentence are not its speech: the
    // sentence starts a lead before its first word, and the boundary is
    // flagged for a glance instead of passing as sure.
    void aMusicIntroIsNotTheFirstSentencesSpeech()
    {
        QTemporaryDir dir;
        const ImportFixture fixture =
            orvalen::test::makeImportFixture(dir.path(), {.sentences = 5, .musicIntroSeconds = 7});
        QVERIFY2(fixture.ok, qPrintable(fixture.error));
        const std::atomic<bool> cancel{false};
        const ImportOutcome outcome = runImport({fixture.audioPath, fixture.textPath}, cancel);
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        const auto first = std::find_if(outcome.items.begin(), outcome.items.end(),
                                        [](const ImportItem &item) { return item.sentence == 0; });
        QVERIFY(first != outcome.items.end());
        const orvalen::test::SpokenSentence *spoken = fixture.spokenOf(0);
        QVERIFY(spoken);
        QVERIFY2(first->start <= spoken->start && first->start >= spoken->start - 25,
                 qPrintable(QStringLiteral("starts at %1, speech at %2").arg(first->start).arg(spoken->start)));
        QVERIFY(first->speechStart >= spoken->start - 5);
        QCOMPARE(first->flag, ItemFlag::SoundBeforeSpeech);
        QVERIFY(first->confidence < 1.0);
        for (const ImportItem &item : outcome.items)
            if (item.sentence > 0)
                QVERIFY2(item.flag != ItemFlag::SoundBeforeSpeech, qPrintable(item.english));
    }

    // A text far longer than its audio is refused before the alignment
    // builds a table the size of both: memory stays bounded by the audio.
    void aTextFarLongerThanItsAudioIsRefused()
    {
        QTemporaryDir dir;
        QFile text(dir.filePath(QStringLiteral("long.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        for (int line = 0; line < 100000; ++line)
            text.write(QStringLiteral("Line number %1 of a very long text.\n").arg(line).toUtf8());
        text.close();
        const std::atomic<bool> cancel{false};
        const ImportOutcome outcome = runImport({m_fixture.audioPath, text.fileName()}, cancel);
        QVERIFY2(outcome.error.contains(QStringLiteral("the text has 100000 sentences, more than")),
                 qPrintable(outcome.error));
        QVERIFY(outcome.items.empty());
    }

    void workerReportsAndCancels()
    {
        ImportWorker worker;
        QSignalSpy finished(&worker, &ImportWorker::finished);
        QList<int> progress;
        QElapsedTimer sinceCancel;
        // Cancelled once recognition has begun: the slowest stage must stop too.
        connect(&worker, &ImportWorker::progressChanged, this, [&](int percent) {
            progress << percent;
            if (percent > 20 && !sinceCancel.isValid()) {
                sinceCancel.start();
                worker.cancel();
            }
        });
        QVERIFY(worker.start({m_fixture.audioPath, m_fixture.textPath}));
        QVERIFY(!worker.start({m_fixture.audioPath, m_fixture.textPath}));
        QVERIFY(finished.wait(120000));
        const auto outcome = finished.at(0).at(0).value<ImportOutcome>();
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.items.empty());
        QVERIFY(sinceCancel.isValid() && sinceCancel.elapsed() < 15000);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    }

private:
    QTemporaryDir m_dir;
    ImportFixture m_fixture;
};

QTEST_GUILESS_MAIN(TestImportAlign)
#include "tst_importalign.moc"
