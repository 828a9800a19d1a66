// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Both bundled courses as the build made them: a sentence played from mark
// to mark sounds at once, and every sentence's speech is stored beside the
// marks where the audio has it.
#include "import/analysisaudio.h"
#include "material/coursedb.h"
#include "testpaths.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace orvalen;

namespace {

// Speech as the trouble with the old marks was measured: 10 ms frames whose
// level is within 40 dB of the course's loudest.
std::vector<bool> speechFrames(const std::vector<float> &samples)
{
    const std::size_t frames = samples.size() / import::kSamplesPerUnit;
    std::vector<double> level(frames);
    double loudest = 1e-12;
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (std::size_t i = f * import::kSamplesPerUnit; i < (f + 1) * import::kSamplesPerUnit; ++i)
            sum += double(samples[i]) * samples[i];
        level[f] = sum / import::kSamplesPerUnit;
        loudest = std::max(loudest, level[f]);
    }
    std::vector<bool> speech(frames);
    for (std::size_t f = 0; f < frames; ++f)
        speech[f] = level[f] > loudest * 1e-4;
    return speech;
}

} // namespace

class TestBuiltCourses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sentencesSoundAtOnce_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("900") << QStringLiteral("900");
        QTest::newRow("365") << QStringLiteral("365");
    }

    void sentencesSoundAtOnce()
    {
        QFETCH(QString, code);
        QString error;
        const std::optional<Courses> courses = readCourses(test::programDir() + QStringLiteral("cEnglish.mdb"), &error);
        QVERIFY2(courses, qPrintable(error));
        QVERIFY(courses->count(code));
        const std::vector<CourseRecord> &records = courses->at(code);
        QVERIFY(!records.empty());
        const std::atomic<bool> cancel{false};
        const QString audioPath = test::programDir() + QStringLiteral("source/%1.sec").arg(code);
        const MonoDecode audio = decodeMono(audioPath, import::analysisRequest(cancel));
        QVERIFY2(audio.ok(), qPrintable(import::analysisFailure(audioPath, audio)));
        const std::vector<bool> speech = speechFrames(audio.signal.samples);

        // The first sentence has the course's lead-in before it as well.
        constexpr std::int64_t kLeadIn = 30;
        constexpr std::int64_t kMostSilence = 20; // 200 ms
        std::int64_t from = 0;
        QStringList late;
        QStringList unstored;
        for (std::size_t k = 0; k < records.size(); ++k) {
            const CourseRecord &r = records[k];
            const std::int64_t to = std::min<std::int64_t>(r.sndbegin, std::int64_t(speech.size()));
            std::int64_t first = from;
            while (first < to && !speech[std::size_t(first)])
                ++first;
            std::int64_t last = to - 1;
            while (last > first && !speech[std::size_t(last)])
                --last;
            const std::int64_t allowed = kMostSilence + (k == 0 ? kLeadIn : 0);
            if (first - from > allowed)
                late << QStringLiteral("row %1: %2 ms").arg(k + 1).arg((first - from) * 10);
            // The speech stored holds what sounds at this level (to within
            // 30 ms), and its soft edges: a breathy "I" or "h" starts up to
            // 200 ms before it.
            if (!r.speechFound() || r.speechStart > first + 3 || r.speechStart < first - 20
                || r.speechEnd < last + 1 - 3 || r.speechStart < from || r.speechEnd > to)
                unstored << QStringLiteral("row %1: stored %2-%3, heard %4-%5 (%6)")
                                .arg(k + 1)
                                .arg(r.speechStart)
                                .arg(r.speechEnd)
                                .arg(first)
                                .arg(last + 1)
                                .arg(r.speechProblem);
            from = to;
        }
        QVERIFY2(late.isEmpty(), qPrintable(QStringLiteral("%1 sentences start late: ").arg(late.size())
                                            + late.mid(0, 10).join(QStringLiteral("; "))));
        QVERIFY2(unstored.isEmpty(),
                 qPrintable(QStringLiteral("%1 sentences without their speech: ").arg(unstored.size())
                            + unstored.mid(0, 10).join(QStringLiteral("; "))));
    }
};

QTEST_GUILESS_MAIN(TestBuiltCourses)
#include "tst_builtcourses.moc"
