// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// A drill end to end: the sentence database, the material loader, the
// controller and the real audio player rendering into a WAV file. Recipe
// "listen ×2, gap 1 s + 1.0 × length, next" over rows 3–4 must give sentence
// 3, gap, sentence 3, gap, sentence 4, gap, sentence 4, gap: each sentence
// the very samples the clip command renders, each gap silence of its exact
// length.
#include "import/sentencespeech.h"
#include "material/coursedb.h"
#include "materialfixture.h"
#include "player/clip/sentenceclip.h"
#include "player/engine/audioplayer.h"
#include "player/engine/positionunits.h"
#include "player/engine/wavfileoutput.h"
#include "practice/practicecontroller.h"
#include "practice/playerpracticeengine.h"
#include "soundfixtures.h"
#include "speechlike.h"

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
            pcm[std::size_t(f)] =
                std::int16_t(std::lround(8000.0 * std::sin(2 * std::numbers::pi * hz * double(f) / kRate)));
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

// A course as courses were built before their marks moved: each sentence
// between marks in the middle of 3 s pauses, so 1.5 s of silence lies on
// either side of its speech. Its speech is found as a build finds it and
// stored beside the marks. `middle` picks what sentence 2 holds.
enum class Middle { Plain, SoftOnset, TrailingFricative, Silent };

struct SpokenCourse {
    std::vector<float> samples;
    std::vector<std::int64_t> ends;
    double onset = 0; // seconds: sentence 2's known speech
    double end = 0;
};

SpokenCourse spokenCourse(Middle middle)
{
    SpokenCourse c;
    addSyllables(c.samples, 1.5, 1.2, 0.3f);
    c.ends.push_back(270 + 150);
    const double at = 2.7 + 3.0;
    c.onset = at;
    c.end = at + 1.5;
    switch (middle) {
    case Middle::Plain:
        addSyllables(c.samples, at, 1.5, 0.3f);
        break;
    case Middle::SoftOnset:
        addFricative(c.samples, at, 0.12, 0.01f);
        addSyllables(c.samples, at + 0.12, 1.38, 0.3f);
        break;
    case Middle::TrailingFricative:
        addSyllables(c.samples, at, 1.3, 0.3f);
        addFricative(c.samples, at + 1.3, 0.2, 0.015f);
        break;
    case Middle::Silent:
        c.onset = c.end = 0;
        break;
    }
    c.ends.push_back(std::llround((at + 1.5 + 1.5) * 100));
    addSyllables(c.samples, at + 4.5, 1.0, 0.3f);
    c.samples.resize(std::size_t(samplesOf(at + 4.5 + 1.0 + 1.5)), 0.0f);
    c.ends.push_back(std::int64_t(c.samples.size()) / 160);
    return c;
}

// Writes the course's audio and its table with the speech spans into
// `folder`, and loads it as the practice window does.
PracticeMaterial installCourse(MaterialFolder &folder, const SpokenCourse &c)
{
    [&] { QVERIFY(QDir().mkpath(folder.app.file(u"source"))); }();
    Pcm pcm(c.samples.size());
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = std::int16_t(std::lround(std::clamp(c.samples[i], -1.0f, 1.0f) * 32767.0f));
    [&] { QVERIFY(writeSound(folder.app.file(u"source/900.sec"), pcm, kRate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16)); }();
    const std::vector<import::SentenceSpeech> speech = import::findSentenceSpeech(c.samples, c.ends);
    std::vector<CourseRecord> records;
    for (std::size_t k = 0; k < c.ends.size(); ++k) {
        CourseRecord r{
            QStringLiteral("句%1").arg(k + 1), QStringLiteral("Sentence %1.").arg(k + 1), c.ends[k], {}, qint64(k + 1)};
        if (speech[k].found()) {
            r.speechStart = speech[k].onset;
            r.speechEnd = speech[k].end;
        } else {
            r.speechProblem = import::speechTroubleText(speech[k].trouble);
        }
        records.push_back(r);
    }
    QString error;
    [&] { QVERIFY2(writeCourseDatabase(QString(), folder.dbPath(), u"900", records, &error), qPrintable(error)); }();
    return loadBuiltInMaterials(folder.app).value(0);
}

// Runs `recipe` over `indices` of `material` through the real player into
// the WAV file `path`, every gap written as silence of its length.
bool renderDrill(const PracticeMaterial &material, const Recipe &recipe, const QVector<int> &indices,
                 const QString &path)
{
    auto output = std::make_unique<WavFileOutput>(path);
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
    c.setMaterial(material);
    if (!c.startDrill(recipe, indices))
        return false;
    QTimer::singleShot(20000, &view.loop, &QEventLoop::quit);
    view.loop.exec();
    player.Close();
    wav->close();
    return view.completed;
}

// The stretches of sound in `pcm`, in seconds: runs of samples above a
// level, joined across gaps shorter than the stop closures of the fixture.
std::vector<std::pair<double, double>> soundRuns(const Pcm &pcm)
{
    std::vector<std::pair<double, double>> runs;
    const std::int64_t join = kRate / 10;
    std::int64_t last = -join - 1;
    for (std::int64_t i = 0; i < std::int64_t(pcm.size()); ++i) {
        if (std::abs(pcm[std::size_t(i)]) < 8)
            continue;
        if (i - last > join)
            runs.push_back({double(i) / kRate, 0});
        last = i;
        runs.back().second = double(i + 1) / kRate;
    }
    return runs;
}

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
        const Recipe recipe{
            QStringLiteral("x2"), {RecipeStep::listen(2), RecipeStep::gap(1.0, 1.0), RecipeStep::advance()}, {}, false};
        QVERIFY(renderDrill(m, recipe, {2, 3}, drillPath));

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

    // A replay plays the sentence's speech with the practice window's
    // margins, not the silences between the marks; a sentence whose speech
    // is not known plays from mark to mark.
    void replayPlaysTheSpeech_data()
    {
        QTest::addColumn<int>("middle");
        QTest::addRow("plain") << int(Middle::Plain);
        QTest::addRow("soft onset") << int(Middle::SoftOnset);
        QTest::addRow("trailing fricative") << int(Middle::TrailingFricative);
        QTest::addRow("silent span") << int(Middle::Silent);
    }

    void replayPlaysTheSpeech()
    {
        QFETCH(int, middle);
        MaterialFolder folder;
        const SpokenCourse course = spokenCourse(Middle(middle));
        const PracticeMaterial m = installCourse(folder, course);
        QCOMPARE(m.sentences.size(), 3);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("replay.wav"));
        QVERIFY(renderDrill(m, Recipe{QStringLiteral("once"), {RecipeStep::listen(1)}, {}, false}, {1}, path));
        const Pcm heard = readSound(path);
        const double seconds = double(heard.size()) / kRate;
        const std::vector<std::pair<double, double>> runs = soundRuns(heard);
        if (Middle(middle) == Middle::Silent) {
            QVERIFY(runs.empty());
            const PracticeSentence &s = m.sentences[1];
            QVERIFY(std::fabs(seconds - double(s.end - s.start) / 100.0) <= 0.02);
            return;
        }
        QCOMPARE(runs.size(), std::size_t(1));
        const double speech = course.end - course.onset;
        QVERIFY2(runs[0].first <= 0.15, qPrintable(QStringLiteral("%1 s before the speech").arg(runs[0].first)));
        QVERIFY2(seconds - runs[0].second <= 0.25,
                 qPrintable(QStringLiteral("%1 s after the speech").arg(seconds - runs[0].second)));
        QVERIFY2(std::fabs(runs[0].second - runs[0].first - speech) <= 0.03,
                 qPrintable(
                     QStringLiteral("%1 s of a %2 s sentence heard").arg(runs[0].second - runs[0].first).arg(speech)));
    }

    // "Listen twice, gap": each hearing is followed by the gap, 1 s + 1.2 ×
    // the speech (not the span between the marks), and between the two
    // hearings there is nothing more than that gap and the margins.
    void listenTwiceThenGapFollowsTheSpeech()
    {
        MaterialFolder folder;
        const SpokenCourse course = spokenCourse(Middle::Plain);
        const PracticeMaterial m = installCourse(folder, course);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("drill.wav"));
        const Recipe recipe{QStringLiteral("x2"), {RecipeStep::listen(2), RecipeStep::gap(1.0, 1.2)}, {}, false};
        QVERIFY(renderDrill(m, recipe, {1}, path));
        const Pcm heard = readSound(path);
        const std::vector<std::pair<double, double>> runs = soundRuns(heard);
        QCOMPARE(runs.size(), std::size_t(2));
        const double speech = course.end - course.onset;
        const double meant = 1.0 + 1.2 * speech;
        const double margins = 0.12 + 0.2;
        const double gap = double(heard.size()) / kRate - runs[1].second - 0.2; // less the margin after it
        QVERIFY2(std::fabs(gap - meant) <= 0.2,
                 qPrintable(QStringLiteral("a gap of %1 s after %2 s of speech").arg(gap).arg(speech)));
        const double between = runs[1].first - runs[0].second;
        QVERIFY2(std::fabs(between - meant - margins) <= 0.2,
                 qPrintable(QStringLiteral("%1 s between the hearings, %2 s meant").arg(between).arg(meant + margins)));
    }
};

QTEST_GUILESS_MAIN(TestDrillRender)
#include "tst_drillrender.moc"
