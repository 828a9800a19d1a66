// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// A drill end to end: the sentence database, the material loader, the
// controller and the real audio player rendering into a WAV file. Recipe
// "listen ×2, gap 1 s + 1.0 × length, next" over rows 3–4 must give sentence
// 3, gap, sentence 3, gap, sentence 4, gap, sentence 4, gap: each sentence
// the very samples the clip command renders, each gap silence of its exact
// length.
#include "materialfixture.h"
#include "player/clip/sentenceclip.h"
#include "player/engine/audioplayer.h"
#include "player/engine/positionunits.h"
#include "player/engine/wavfileoutput.h"
#include "practice/practicecontroller.h"
#include "practice/playerpracticeengine.h"
#include "soundfixtures.h"

#include <QDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <sndfile.h>

#include <cmath>
#include <numbers>

using namespace orvalen;
using namespace orvalen::test;

namespace {

constexpr int kRate = 16000;
// Ends of the five sentences, in units; each a tone of its own pitch.
const std::int32_t kMarks[] = {80, 170, 290, 380, 460};

Pcm course()
{
    Pcm pcm(std::size_t(framesAtUnit(kMarks[4], kRate)), 0);
    std::int32_t begin = 0;
    for (int k = 0; k < 5; ++k) {
        const double hz = 220.0 * (k + 1);
        for (std::int64_t f = framesAtUnit(begin + 10, kRate); f < framesAtUnit(kMarks[k] - 10, kRate); ++f)
            pcm[std::size_t(f)] = std::int16_t(std::lround(8000.0 * std::sin(2 * std::numbers::pi * hz * double(f) / kRate)));
        begin = kMarks[k];
    }
    return pcm;
}

// A gap written straight into the WAV output as silence of the exact length,
// then reported at once: the file shows every gap where the drill keeps one.
class RenderingClock final : public PracticeClock {
public:
    RenderingClock(WavFileOutput &wav, std::function<void()> fired) : m_wav(wav), m_fired(std::move(fired)) {}
    void start(int ms) override
    {
        const Pcm silence(std::size_t(framesAtMs(ms, kRate)), 0);
        m_wav.start({kRate, 1});
        m_wav.write(silence.data(), std::int64_t(silence.size()));
        m_wav.stop();
        QTimer::singleShot(0, [this] { m_fired(); });
    }
    void cancel() override {}
    int remainingMs() const override { return 0; }

private:
    WavFileOutput &m_wav;
    std::function<void()> m_fired;
};

class LoopView final : public PracticeView {
public:
    QEventLoop loop;
    bool completed = false;
    void showSentence(int, const PracticeSentence &, HidingLevel) override {}
    void showProgress(int, int, const QString &) override {}
    void showState(PracticeState) override {}
    void showSpeed(double) override {}
    void startDictation(const PracticeSentence &) override {}
    void drillEnded(bool done) override
    {
        completed = done;
        loop.quit();
    }
    void showProblem(const QString &) override { loop.quit(); }
};

class NoJournal final : public PracticeJournal {
public:
    void record(const PracticeEvent &) override {}
};

} // namespace

class TestDrillRender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drillIsTheClipsAndExactGaps()
    {
        MaterialFolder folder;
        Records records;
        for (std::int32_t mark : kMarks)
            records << Rec{QStringLiteral("句%1").arg(mark), QStringLiteral("Sentence %1.").arg(mark), mark, 0};
        folder.addTable(QStringLiteral("900"), records);
        QVERIFY(QDir().mkpath(folder.app.file(u"source")));
        const QString audio = folder.app.file(u"source/900.sec");
        QVERIFY(writeSound(audio, course(), kRate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));

        const QVector<PracticeMaterial> materials = loadBuiltInMaterials(folder.app);
        const PracticeMaterial &m = materials[0];
        QCOMPARE(m.sentences.size(), 5);

        QTemporaryDir out;
        const QString drillPath = out.filePath(QStringLiteral("drill.wav"));
        auto output = std::make_unique<WavFileOutput>(drillPath);
        WavFileOutput *wav = output.get();
        AudioPlayer player(std::move(output));
        PlayerPracticeEngine engine(player);
        LoopView view;
        NoJournal journal;
        PracticeController *controller = nullptr;
        RenderingClock clock(*wav, [&] { controller->gapElapsed(); });
        PracticeController c(engine, clock, view, journal);
        controller = &c;
        QObject::connect(&engine, &PlayerPracticeEngine::spanEnded, [&] { c.spanEnded(); });
        c.setMaterial(m);
        const Recipe recipe{QStringLiteral("x2"),
                            {RecipeStep::listen(2), RecipeStep::gap(1.0, 1.0), RecipeStep::advance()}, {}, false};
        QVERIFY(c.startDrill(recipe, {2, 3}));
        QTimer::singleShot(20000, &view.loop, &QEventLoop::quit);
        view.loop.exec();
        QVERIFY(view.completed);
        player.Close();
        wav->close();

        Pcm expected;
        for (int index : {2, 2, 3, 3}) {
            const PracticeSentence &s = m.sentences[index];
            const QString clipPath = out.filePath(QStringLiteral("clip%1.wav").arg(index));
            QString error;
            QVERIFY2(renderClip({audio, s.start, s.end, 1.0}, clipPath, &error), qPrintable(error));
            const Pcm clip = readSound(clipPath);
            QVERIFY(!clip.empty());
            expected.insert(expected.end(), clip.begin(), clip.end());
            const Pcm gap(std::size_t(framesAtUnit(100 + (s.end - s.start), kRate)), 0);
            expected.insert(expected.end(), gap.begin(), gap.end());
        }
        const Pcm drill = readSound(drillPath);
        QCOMPARE(drill.size(), expected.size());
        QCOMPARE(countWrongFrames(drill, expected, 0, 1), 0);
        // The sentences are those of rows 3 and 4: each clip starts where
        // the sentence before row 3 ends.
        QCOMPARE(m.sentences[2].start, kMarks[1]);
        QCOMPARE(m.sentences[3].end, kMarks[3]);
    }
};

QTEST_GUILESS_MAIN(TestDrillRender)
#include "tst_drillrender.moc"
