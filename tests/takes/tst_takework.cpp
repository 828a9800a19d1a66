// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The take session's workers on the thread pool: a comparison against a
// model analysed ahead is the comparison made from scratch, and a model
// that could not be read is read again at the next comparison.
#include "analysis/comparison.h"
#include "learner/takefile.h"
#include "takes/takework.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace orvalen;

namespace {

// A vowel-like tone at 150 Hz between two silences of `pad` seconds.
TakeAudio voice(double seconds, double amplitude, double pad)
{
    TakeAudio take;
    take.sampleRate = 16000;
    const auto padding = std::size_t(pad * take.sampleRate);
    take.samples.assign(padding, 0);
    for (std::size_t i = 0; i < std::size_t(seconds * take.sampleRate); ++i) {
        double v = 0.0;
        for (int k = 1; k <= 6; ++k)
            v += std::sin(2 * M_PI * 150 * k * double(i) / take.sampleRate) / k;
        take.samples.push_back(std::int16_t(std::lround(32767 * amplitude * v / 1.5)));
    }
    take.samples.insert(take.samples.end(), padding, 0);
    return take;
}

// Runs a comparison and waits for its answer.
std::optional<CompareOutcome> compareAndWait(ConcurrentTakeWork &work, const CompareJob &job)
{
    std::optional<CompareOutcome> outcome;
    work.compare(job, [&outcome](const CompareOutcome &o) { outcome = o; });
    if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 20000))
        return std::nullopt;
    return outcome;
}

} // namespace

class TestTakeWork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modelAnalysedAheadComparesAsFromScratch()
    {
        QTemporaryDir dir;
        QString error;
        const QString model = dir.filePath(QStringLiteral("model.wav"));
        const QString take = dir.filePath(QStringLiteral("take.wav"));
        QVERIFY(writeTakeFile(model, voice(1.5, 0.4, 0.5), &error));
        QVERIFY(writeTakeFile(take, voice(2.0, 0.05, 0.2), &error));
        const ShadowingSentence sentence{QStringLiteral("900"), 3, 17, model, 0, 250};

        ConcurrentTakeWork work;
        work.prepareModel(sentence);
        const auto outcome = compareAndWait(work, {sentence, take});
        QVERIFY(outcome && outcome->comparison);
        QVERIFY(!outcome->matchedPath.isEmpty());

        const auto decodedModel = decodeMono(model, 0, 250, &error);
        const auto decodedTake = decodeMono(take, 0, -1, &error);
        QVERIFY2(decodedModel && decodedTake, qPrintable(error));
        const Comparison fresh = compareSignals(*decodedModel, *decodedTake);
        QCOMPARE(outcome->comparison->gainDb, fresh.gainDb);
        QCOMPARE(outcome->comparison->modelSpeakingSeconds, fresh.modelSpeakingSeconds);
        QCOMPARE(outcome->comparison->takeSpeakingSeconds, fresh.takeSpeakingSeconds);
        QCOMPARE(outcome->comparison->takeToModel, fresh.takeToModel);
        // The copy at the model's loudness is the take, raised.
        const auto matched = decodeMono(outcome->matchedPath, 0, -1, &error);
        QVERIFY2(matched, qPrintable(error));
        QVERIFY(std::abs(matched->seconds() - decodedTake->seconds()) < 0.01);
    }

    // The learner steps through sentences faster than their models are
    // analysed: the comparison is made against the sentence on show.
    void steppingThroughSentencesComparesWithTheLast()
    {
        QTemporaryDir dir;
        QString error;
        const QString take = dir.filePath(QStringLiteral("take.wav"));
        QVERIFY(writeTakeFile(take, voice(1.0, 0.2, 0.2), &error));
        QList<ShadowingSentence> sentences;
        for (int k = 0; k < 4; ++k) {
            const QString model = dir.filePath(QStringLiteral("model%1.wav").arg(k));
            QVERIFY(writeTakeFile(model, voice(0.5 + 0.5 * k, 0.4, 0.5), &error));
            sentences.append({QStringLiteral("900"), 3 + k, 17 + k, model, 0, std::int32_t(150 + 50 * k)});
        }
        ConcurrentTakeWork work;
        for (const ShadowingSentence &s : sentences)
            work.prepareModel(s);
        const auto outcome = compareAndWait(work, {sentences.last(), take});
        QVERIFY(outcome && outcome->comparison);
        const auto last = decodeMono(sentences.last().audioPath, 0, sentences.last().end, &error);
        QVERIFY2(last, qPrintable(error));
        QCOMPARE(outcome->comparison->model.samples.size(), last->samples.size());
        // And again, while what was asked for meanwhile is still coming.
        const auto again = compareAndWait(work, {sentences.last(), take});
        QVERIFY(again && again->comparison);
        QCOMPARE(again->comparison->model.samples.size(), last->samples.size());
    }

    void aModelThatCouldNotBeReadIsReadAgain()
    {
        QTemporaryDir dir;
        QString error;
        const QString model = dir.filePath(QStringLiteral("model.wav"));
        const QString take = dir.filePath(QStringLiteral("take.wav"));
        QVERIFY(writeTakeFile(take, voice(1.0, 0.2, 0.2), &error));
        const ShadowingSentence sentence{QStringLiteral("900"), 3, 17, model, 0, 250};

        ConcurrentTakeWork work;
        work.prepareModel(sentence); // the course's audio is not there yet
        const auto failed = compareAndWait(work, {sentence, take});
        QVERIFY(failed);
        QVERIFY(!failed->comparison);
        QVERIFY(!failed->error.isEmpty());

        QVERIFY(writeTakeFile(model, voice(1.5, 0.4, 0.5), &error));
        const auto made = compareAndWait(work, {sentence, take});
        QVERIFY(made);
        QVERIFY2(made->comparison, qPrintable(made->error));
    }
};

QTEST_GUILESS_MAIN(TestTakeWork)
#include "tst_takework.moc"
