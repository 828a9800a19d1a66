// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// A take made from a course sentence itself (slower, with silence before it
// and a pause inserted) must be warped back onto the sentence.
#include "analysis/comparison.h"
#include "player/engine/timestretcher.h"
#include "testpaths.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace orvalen;

namespace {

constexpr double kSlower = 1.3;
constexpr double kLeadSeconds = 0.4;
constexpr double kPauseSeconds = 0.5;

// The span of the course's sixth sentence, from the ends the database keeps:
// two phrases ("I'm good, thanks. You?") with a pause of their own.
bool sixthSentence(std::int32_t *start, std::int32_t *end)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("course"));
    db.setDatabaseName(orvalen::test::programDir() + QStringLiteral("cEnglish.mdb"));
    bool ok = db.open();
    if (ok) {
        QSqlQuery query(QStringLiteral("SELECT sndbegin FROM en900 ORDER BY rowid LIMIT 2 OFFSET 4"), db);
        ok = query.next();
        *start = query.value(0).toInt();
        ok = ok && query.next();
        *end = query.value(0).toInt();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("course"));
    return ok;
}

MonoSignal stretched(const MonoSignal &model, double speed)
{
    std::vector<std::int16_t> in(model.samples.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::int16_t(std::lround(std::clamp(model.samples[i], -1.0f, 1.0f) * 32767.0f));
    TimeStretcher stretcher;
    stretcher.reset(PcmFormat{model.sampleRate, 1}, speed);
    stretcher.put(in.data(), std::int64_t(in.size()));
    stretcher.flush();
    std::vector<std::int16_t> out(std::size_t(stretcher.available()));
    out.resize(std::size_t(stretcher.take(out.data(), std::int64_t(out.size()))));
    MonoSignal result;
    result.sampleRate = model.sampleRate;
    for (std::int16_t s : out)
        result.samples.push_back(float(s) / 32768.0f);
    return result;
}

} // namespace

class TestAlignment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slowedTakeWithPausesLinesUp()
    {
        std::int32_t start = 0, end = 0;
        QVERIFY2(sixthSentence(&start, &end), "the built course database is needed");
        QString error;
        const auto model =
            decodeMono(orvalen::test::programDir() + QStringLiteral("source/900.sec"), start, end, &error);
        QVERIFY2(model, qPrintable(error));
        QVERIFY(model->seconds() > 1.0);
        const int rate = model->sampleRate;

        // The pause goes in between two words where the model speaks on: the
        // quietest speaking moment, away from the first and last words and
        // from the model's own pause.
        const FrameAnalysis modelFrames = analyseFrames(*model);
        const SpeechActivity modelSpeech = findSpeech(modelFrames);
        QVERIFY(modelSpeech.hasSpeech());
        const int margin = 30; // frames
        const auto farFromPauses = [&](double t) {
            return std::none_of(modelSpeech.pauses.begin(), modelSpeech.pauses.end(),
                                [&](const TimeSpan &p) { return t > p.start - 0.25 && t < p.end + 0.25; });
        };
        int quietest = -1;
        for (int i = modelSpeech.firstFrame + margin; i <= modelSpeech.lastFrame - margin; ++i)
            if (modelSpeech.speaking[std::size_t(i)] && farFromPauses(modelFrames.frameSeconds(i))
                && (quietest < 0 || modelFrames.levelDb[std::size_t(i)] < modelFrames.levelDb[std::size_t(quietest)]))
                quietest = i;
        QVERIFY(quietest >= 0);
        const double pauseAt = modelFrames.frameSeconds(quietest);

        const MonoSignal slow = stretched(*model, 1.0 / kSlower);
        const auto cut = std::size_t(pauseAt * kSlower * rate);
        MonoSignal take;
        take.sampleRate = rate;
        take.samples.assign(std::size_t(kLeadSeconds * rate), 0.0f);
        take.samples.insert(take.samples.end(), slow.samples.begin(), slow.samples.begin() + std::ptrdiff_t(cut));
        take.samples.resize(take.samples.size() + std::size_t(kPauseSeconds * rate), 0.0f);
        take.samples.insert(take.samples.end(), slow.samples.begin() + std::ptrdiff_t(cut), slow.samples.end());

        const Comparison c = compareSignals(*model, take);
        const auto truth = [&](double t) {
            const double u = std::max(0.0, t - kLeadSeconds);
            if (u < pauseAt * kSlower)
                return u / kSlower;
            if (u < pauseAt * kSlower + kPauseSeconds)
                return pauseAt;
            return (u - kPauseSeconds) / kSlower;
        };
        // Silence lines up with any silence; the frames that carry the
        // model's speech are the ones that must line up.
        int within = 0, frames = 0;
        double worst = 0.0;
        for (int i = 0; i < int(c.takeToModel.size()); ++i) {
            if (!c.takeSpeech.speaking[std::size_t(i)])
                continue;
            ++frames;
            const double t = c.takeFrames.frameSeconds(i);
            const double expected = std::clamp(truth(t), 0.0, model->seconds());
            const double error = std::abs(c.modelFrames.frameSeconds(c.takeToModel[std::size_t(i)]) - expected);
            within += error <= 0.020;
            worst = std::max(worst, error);
        }
        qInfo("%d of %d speech frames within 20 ms, worst %.3f s", within, frames, worst);
        QVERIFY(frames > 100);
        QVERIFY2(
            within >= frames * 95 / 100,
            qPrintable(QStringLiteral("%1 of %2 frames within 20 ms (worst %3 s)").arg(within).arg(frames).arg(worst)));

        // The inserted pause is one the model does not have.
        const auto inserted = std::find_if(c.extraPauses.begin(), c.extraPauses.end(), [&](const PauseDifference &p) {
            return p.inModel.start - 0.1 <= pauseAt && pauseAt <= p.inModel.end + 0.1;
        });
        QVERIFY2(inserted != c.extraPauses.end(), "the inserted pause is reported");
        QVERIFY(inserted->seconds >= kPauseSeconds - 0.05);
        QVERIFY(c.missingPauses.empty());
        // The take speaks 1.3 times as long, plus the pause.
        QVERIFY(std::abs(c.takeSpeakingSeconds - (c.modelSpeakingSeconds * kSlower + kPauseSeconds)) < 0.15);
    }
};

QTEST_GUILESS_MAIN(TestAlignment)
#include "tst_alignment.moc"
