// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The pause detector on a recording made like a course, with noise 20 dB
// under the voice: every pause the fixture put between two sentences is
// found, and none inside a sentence. bench_import --pauses compares its
// rules for recordings with the rules for takes on the same recording.

#include "importfixture.h"

#include "analysis/pausedetector.h"
#include "import/analysisaudio.h"
#include "import/sentencealigner.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;
using orvalen::test::ImportFixture;

class TestPauseDetection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = test::makeImportFixture(m_dir.path());
        QVERIFY2(m_fixture.ok, qPrintable(m_fixture.error));
        const std::atomic<bool> cancel{false};
        MonoDecode decoded = decodeMono(m_fixture.audioPath, import::analysisRequest(cancel));
        QVERIFY2(decoded.ok(), qPrintable(import::analysisFailure(m_fixture.audioPath, decoded)));
        m_samples = std::move(decoded.signal.samples);
    }

    void everyTruePauseAndNoOther()
    {
        const std::vector<Span> speech = PauseDetector(m_samples).speech(import::kSentencePauseUnits);
        std::vector<std::pair<std::int64_t, std::int64_t>> pauses;
        for (std::size_t k = 0; k + 1 < speech.size(); ++k)
            pauses.emplace_back(speech[k].end, speech[k + 1].start);
        const test::PauseTable table = test::pauseTable(pauses, m_fixture);
        qInfo("%s", qPrintable(table.text()));
        QCOMPARE(table.truePauses, int(m_fixture.spoken.size()) - 1);
        QCOMPARE(table.inside, table.truePauses);
        QCOMPARE(table.inSentence, 0);
    }

private:
    QTemporaryDir m_dir;
    ImportFixture m_fixture;
    std::vector<float> m_samples;
};

QTEST_GUILESS_MAIN(TestPauseDetection)
#include "tst_pausedetection.moc"
