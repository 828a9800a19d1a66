// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// How long the learner waits for the first take of a session, through the
// take session with the real recorder, workers and sound engine on the
// sound server (scripts/sound-server.sh), each round in a fresh process so
// nothing is warm that a new window would not have warm:
// - R: how long the key holds the window's thread, and until the first
//   samples of the microphone are in;
// - T: from the key to the take's first sample heard (the output's latency
//   included);
// - C: from the key to the comparison shown, and to the model's first
//   sample heard.
//
// Usage: bench_firsttake [--rounds N] [--cold] [--program DIR]
// --cold: nothing is prepared when the sentence is chosen (the capture
// connects at R, the model is analysed at C), as before preparing ahead.
// DIR: the program folder with the courses (default: this build's).
#include "learner/takestore.h"
#include "player/engine/audioplayer.h"
#include "player/engine/positionunits.h"
#include "player/engine/pulseoutput.h"
#include "practice/playerpracticeengine.h"
#include "takes/recordercapture.h"
#include "takes/takesession.h"
#include "takes/takework.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace orvalen;
using Clock = std::chrono::steady_clock;

namespace {

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs the event loop until `done` or `ms` have passed.
bool spin(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The model and the takes on the window's engine, as the practice window
// plays them.
class EnginePlayback : public ShadowingPlayback {
public:
    EnginePlayback(PlayerPracticeEngine &engine, const ShadowingSentence &sentence)
        : m_engine(engine), m_sentence(sentence)
    {}
    void playModel(std::int32_t position) override
    {
        m_engine.playSpan(m_sentence.audioPath, position, m_sentence.end, 1.0);
    }
    void playFile(const QString &path, std::int32_t position) override
    {
        m_engine.playSpan(path, position, std::int32_t(kMaxPosition), 1.0);
    }
    void stopPlayback() override { m_engine.stop(); }
    std::optional<Clock::time_point> modelHeardFrom() const override { return m_engine.heardFrom(); }

private:
    PlayerPracticeEngine &m_engine;
    ShadowingSentence m_sentence;
};

// Records when the first level comes in.
class TimingView : public TakeSessionView {
public:
    void showTakes(const QList<TakeInfo> &, std::int64_t, bool) override {}
    void showMessage(const QString &text) override { lastMessage = text; }
    void showRecording(bool, bool) override {}
    void showLevel(double, bool, bool) override
    {
        if (!firstLevel)
            firstLevel = Clock::now();
    }
    void showMicrophones(const QList<MicrophoneEntry> &, const QString &) override {}
    void showAnalysing(bool) override {}
    void showComparison(const std::shared_ptr<const Comparison> &, const ShadowingSentence &, const QString &) override
    {}

    std::optional<Clock::time_point> firstLevel;
    QString lastMessage;
};

// The ports as before anything was prepared ahead.
class ColdCapture : public TakeCapturePort {
public:
    explicit ColdCapture(TakeCapturePort &real) : m_real(real) {}
    bool start(const QString &source, double maxSeconds, QString *error) override
    {
        return m_real.start(source, maxSeconds, error);
    }
    void stop() override { m_real.stop(); }
    bool isRecording() const override { return m_real.isRecording(); }

private:
    TakeCapturePort &m_real;
};
class ColdWork : public TakeWork {
public:
    explicit ColdWork(TakeWork &real) : m_real(real) {}
    void keep(const QString &path, const TakeAudio &take, std::function<void(QString)> done) override
    {
        m_real.keep(path, take, std::move(done));
    }
    void compare(const CompareJob &job, std::function<void(CompareOutcome)> done) override
    {
        m_real.compare(job, std::move(done));
    }

private:
    TakeWork &m_real;
};

// The course's sixth sentence, as the practice window plays it.
std::optional<ShadowingSentence> courseSentence(const QString &programDir)
{
    std::optional<ShadowingSentence> sentence;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("course"));
        db.setDatabaseName(programDir + QStringLiteral("/cEnglish.mdb"));
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT sndbegin FROM en900 ORDER BY rowid LIMIT 2 OFFSET 4"), db);
            if (q.next()) {
                const int start = q.value(0).toInt();
                if (q.next())
                    sentence = ShadowingSentence{
                        QStringLiteral("900"), 6, 6, programDir + QStringLiteral("/source/900.sec"), start,
                        q.value(0).toInt()};
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("course"));
    return sentence;
}

// One round in this process: prints "R-held R-first T C-shown C-heard" in ms.
int oneRound(const QString &programDir, bool cold)
{
    const auto sentence = courseSentence(programDir);
    if (!sentence) {
        std::fprintf(stderr, "no course in %s (build the program folder first)\n", qPrintable(programDir));
        return 1;
    }
    QTemporaryDir dir;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("learner"));
    db.setDatabaseName(dir.filePath(QStringLiteral("learner.db")));
    db.open();
    QString error;
    createTakesSchema(db, &error);
    int status = 0;
    {
        TakeStore store(db, dir.filePath(QStringLiteral("takes")));
        AudioPlayer player{std::unique_ptr<AudioOutput>(PulseOutput::connectToServer())};
        PlayerPracticeEngine engine(player);
        EnginePlayback playback(engine, *sentence);
        RecorderCapture realCapture;
        ConcurrentTakeWork realWork;
        ColdCapture coldCapture(realCapture);
        ColdWork coldWork(realWork);
        SystemTakeClock clock;
        TakeSession session(store, cold ? static_cast<TakeCapturePort &>(coldCapture) : realCapture,
                            cold ? static_cast<TakeWork &>(coldWork) : realWork, playback, clock);
        realCapture.attach(session);
        QObject::connect(&engine, &PlayerPracticeEngine::spanEnded, &session, &TakeSession::playbackFinished);
        TimingView view;
        session.setView(&view);
        bool kept = false, shown = false;
        QObject::connect(&session, &TakeSession::takesChanged, [&kept] { kept = true; });
        QObject::connect(&session, &TakeSession::comparisonShown, [&shown] { shown = true; });

        session.setSentence(*sentence);
        spin([] { return false; }, 1000); // the learner reads the sentence and reaches for R

        const auto r = Clock::now();
        session.toggleRecording();
        const double held = msBetween(r, Clock::now());
        spin([&] { return view.firstLevel.has_value(); }, 5000);
        const double firstSample = view.firstLevel ? msBetween(r, *view.firstLevel) : -1;
        spin([] { return false; }, 1500);
        if (session.isRecording())
            session.toggleRecording();
        if (!spin([&] { return kept; }, 10000)) {
            std::fprintf(stderr, "the take was not kept: %s\n", qPrintable(view.lastMessage));
            status = 1;
        }
        spin([] { return false; }, 500);

        const auto t = Clock::now();
        session.playTake();
        spin([&] { return engine.heardFrom().has_value(); }, 5000);
        const double takeHeard = engine.heardFrom() ? msBetween(t, *engine.heardFrom()) : -1;
        spin([&] { return !engine.isPlaying(); }, 10000);
        spin([] { return false; }, 500);

        const auto c = Clock::now();
        session.compareTake();
        spin([&] { return shown; }, 10000);
        const double shownMs = shown ? msBetween(c, Clock::now()) : -1;
        spin([&] { return engine.heardFrom().has_value() && engine.isPlaying(); }, 5000);
        const double modelHeard = engine.heardFrom() ? msBetween(c, *engine.heardFrom()) : -1;
        session.stopPlaying();
        session.setView(nullptr);
        std::printf("%.1f %.1f %.1f %.1f %.1f\n", held, firstSample, takeHeard, shownMs, modelHeard);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("learner"));
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&args](const QString &name, const QString &otherwise) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : otherwise;
    };
    const QString programDir = option(QStringLiteral("--program"), QStringLiteral(ORVALEN_BENCH_PROGRAM_DIR));
    const bool cold = args.contains(QStringLiteral("--cold"));
    if (args.contains(QStringLiteral("--one-round")))
        return oneRound(programDir, cold);
    if (!PulseOutput::isAvailable()) {
        std::printf("needs the sound server (scripts/sound-server.sh)\n");
        return 1;
    }
    const int rounds = std::max(1, option(QStringLiteral("--rounds"), QStringLiteral("5")).toInt());
    std::vector<std::vector<double>> columns(5);
    for (int r = 0; r < rounds; ++r) {
        QProcess child;
        QStringList childArgs{QStringLiteral("--one-round"), QStringLiteral("--program"), programDir};
        if (cold)
            childArgs << QStringLiteral("--cold");
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), childArgs);
        child.waitForFinished(60000);
        const QStringList numbers =
            QString::fromUtf8(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        if (child.exitCode() != 0 || numbers.size() != 5) {
            std::printf("round %d failed\n", r + 1);
            return 1;
        }
        for (int k = 0; k < 5; ++k)
            columns[std::size_t(k)].push_back(numbers[k].toDouble());
    }
    std::printf("First take of a session, %s, ms (%d rounds, each a fresh process)\n",
                cold ? "nothing prepared ahead" : "prepared when the sentence is chosen", rounds);
    std::printf("| step | median | worst |\n|---|---|---|\n");
    const char *names[] = {"R: window thread held", "R: to the first samples in", "T: to the take heard",
                           "C: to the comparison shown", "C: to the model heard"};
    for (std::size_t k = 0; k < 5; ++k) {
        std::vector<double> v = columns[k];
        std::sort(v.begin(), v.end());
        std::printf("| %s | %.1f | %.1f |\n", names[k], v[v.size() / 2], v.back());
    }
    return 0;
}
