// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Responsiveness of the practice window, printed as tables.
//
// 1. From the key press (Space on the window) to the first sample of the
//    sentence handed to the output: median and worst of 50 presses, each on
//    another sentence of a 44.1 kHz stereo MP3 course, through the window, the
//    controller and the real audio player. The output is the silent clock
//    (paced like a device), or the sound device with --device.
// 2. Search over a course of 30,000 sentences: the time each keystroke in the
//    search box takes until the list shows the result.
//
// Usage: bench_practice [--device] [--presses N]
#include "player/engine/audioplayer.h"
#include "player/engine/silentclockoutput.h"
#include "practice/playerpracticeengine.h"
#include "ui/practice/practicewindow.h"
#include "app/dialogs.h"
#include "soundfixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <atomic>

using namespace orvalen;
using namespace orvalen::test;

namespace {

QTextStream out(stdout);

// Passes everything on and notes when the first frames of a run arrive.
class TimingOutput final : public AudioOutput {
public:
    // Forwards every call to the wrapped output. The clock starts at construction, so now() and
    // firstNs() share one time base.
    explicit TimingOutput(std::unique_ptr<AudioOutput> inner) : m_inner(std::move(inner)) { m_clock.start(); }
    bool start(const PcmFormat &f) override
    {
        // A new run clears the mark, so firstNs records that run's first accepted write.
        m_firstNs = -1;
        return m_inner->start(f);
    }
    void stop() override { m_inner->stop(); }
    std::int64_t framesFree() const override { return m_inner->framesFree(); }
    std::int64_t write(const std::int16_t *frames, std::int64_t count) override
    {
        const std::int64_t taken = m_inner->write(frames, count);
        std::int64_t none = -1;
        // Only a write that the inner output accepted counts. The compare-exchange succeeds only
        // while the value is still -1, so later writes in the same run keep the first time.
        if (taken > 0)
            m_firstNs.compare_exchange_strong(none, m_clock.nsecsElapsed());
        return taken;
    }
    std::int64_t framesHeard() const override { return m_inner->framesHeard(); }
    void endOfInput() override { m_inner->endOfInput(); }
    bool isPaced() const override { return m_inner->isPaced(); }
    bool hasFailed() const override { return m_inner->hasFailed(); }
    QString errorString() const override { return m_inner->errorString(); }

    std::int64_t now() const { return m_clock.nsecsElapsed(); }
    std::int64_t firstNs() const { return m_firstNs; }

private:
    std::unique_ptr<AudioOutput> m_inner;
    QElapsedTimer m_clock;
    std::atomic<std::int64_t> m_firstNs{-1};
};

// Answers every message with Ok and every input or file prompt with nothing, so no dialog waits
// for a user.
class QuietDialogs final : public Dialogs {
public:
    MsgAnswer message(const QString &, const QString &, MsgButtons, MsgIcon) override { return MsgAnswer::Ok; }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFile(const QString &, const QString &) override { return {}; }
    std::optional<QString> saveFile(const QString &, const QString &, bool) override { return {}; }
};

struct Stats {
    double median = 0;
    double worst = 0;
};

// Upper median at index size/2 and worst at the end. ms must not be empty.
Stats stats(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Builds a course of presses + 1 sentences over an MP3 of 2 seconds per sentence, then presses
// Space on a different sentence each time and measures the time until the output accepts its first
// frames.
void keyToFirstSample(bool device, int presses)
{
    QTemporaryDir dir;
    const QString course = dir.filePath(QStringLiteral("course.mp3"));
    const int sentences = presses + 1;
    writeMp3(course, Mp3Kind::VbrXing, makeSignal(sentences * 2.0, 44100, 2), 44100, 2);

    auto timing = std::make_unique<TimingOutput>(device ? createSystemOutput() : std::make_unique<SilentClockOutput>());
    // The raw pointer is taken before ownership passes to the player, which keeps the output alive
    // as long as it lives.
    TimingOutput *output = timing.get();
    AudioPlayer player(std::move(timing));
    PlayerPracticeEngine engine(player);
    TimerPracticeClock clock;
    QuietDialogs dialogs;
    PracticeWindow window({engine, clock, dialogs, QStringLiteral("bench"), nullptr, {}});
    // Without this forward, the controller would not learn that a span had ended.
    QObject::connect(&engine, &PlayerPracticeEngine::spanEnded, &window, [&] { window.controller().spanEnded(); });
    PracticeMaterial m{QStringLiteral("900"), QStringLiteral("bench"), {}};
    for (int k = 0; k < sentences; ++k)
        m.sentences << PracticeSentence{"900", k + 1, course, k * 200, k * 200 + 150, "Sentence.", "句子。", false, {}};
    window.setMaterials({m});
    window.show();
    QApplication::setActiveWindow(&window);
    QWidget *pane = window.findChild<QWidget *>(QStringLiteral("sentencePane"));
    // Focus on the sentence pane, so the simulated Space reaches it.
    pane->setFocus();

    std::vector<double> ms;
    for (int i = 0; i < presses; ++i) {
        // Press i selects sentence i + 1, so 50 presses use sentences 1 to 50 of the 51.
        window.controller().select(i + 1);
        QTest::qWait(30); // the previous sentence's output settles
        // t0 is taken before the click, and the wait ends only once firstNs is at least t0, which
        // means a write after this press. A reset -1 or an earlier run's time both fall below it.
        // Events are pumped for up to 5 s.
        const std::int64_t t0 = output->now();
        QTest::keyClick(pane, Qt::Key_Space);
        QElapsedTimer wait;
        wait.start();
        while (output->firstNs() < t0 && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // A press with no sound is left out of the results, and no Escape follows it.
        if (output->firstNs() < t0) {
            out << "press " << i << ": no sound within 5 s\n";
            continue;
        }
        ms.push_back(double(output->firstNs() - t0) / 1e6);
        // Escape ends this sentence's playback before the next press.
        QTest::keyClick(pane, Qt::Key_Escape);
    }
    // At least two times are needed, since the first is set apart and stats needs at least one
    // left. With --presses 1 the table is never printed.
    if (ms.size() < 2)
        return;
    // The first press also opens the file and reads its packet index.
    const double first = ms.front();
    const Stats s = stats(std::vector<double>(ms.begin() + 1, ms.end()));
    out << "Key press to the first sample handed to the output (" << (device ? "sound device" : "silent clock") << ", "
        << ms.size() << " presses)\n";
    out << "  first press (opens the file) " << QString::number(first, 'f', 2) << " ms; the other " << ms.size() - 1
        << ": median " << QString::number(s.median, 'f', 2) << " ms, worst " << QString::number(s.worst, 'f', 2)
        << " ms\n\n";
}

// Picks 8 of the 16 words by (k×7 + w×3 + (k >> w)) mod 16, the same for a given k. For k = 0 the
// indices are 0, 3, 6, 9, 12, 15, 2, 5: "where station help thank see coffee the you."
QString englishOf(int k)
{
    static const char *const words[] = {"where",  "is",    "the",  "station", "could", "you",      "help",    "me",
                                        "please", "thank", "very", "much",    "see",   "tomorrow", "morning", "coffee"};
    QStringList s;
    for (int w = 0; w < 8; ++w)
        s << QString::fromLatin1(words[(k * 7 + w * 3 + (k >> w)) % 16]);
    return s.join(u' ') + QLatin1Char('.');
}

// Loads 30,000 sentences with an engine that accepts every call and plays nothing, then times each
// typed character of two queries.
void searchPerKeystroke()
{
    PracticeMaterial m{QStringLiteral("import:bench"), QStringLiteral("30000"), {}};
    const QString chinese[] = {QStringLiteral("车站在哪里"), QStringLiteral("请帮我一下"), QStringLiteral("非常感谢"),
                               QStringLiteral("明天早上见"), QStringLiteral("来杯咖啡")};
    for (int k = 0; k < 30000; ++k)
        m.sentences << PracticeSentence{
            "import:bench", k + 1, {}, k * 100, k * 100 + 90, englishOf(k), chinese[k % 5] + QString::number(k),
            false,          {}};
    struct NoEngine final : PracticeEngine {
        bool playSpan(const QString &, std::int32_t, std::int32_t, double) override { return true; }
        void pause() override {}
        bool resume() override { return true; }
        void stop() override {}
        void setSpeed(double) override {}
    } engine;
    TimerPracticeClock clock;
    QuietDialogs dialogs;
    PracticeWindow window({engine, clock, dialogs, QStringLiteral("bench"), nullptr, {}});
    window.setMaterials({m});
    window.show();
    auto *search = window.findChild<QLineEdit *>(QStringLiteral("search"));
    auto *list = window.findChild<QListView *>(QStringLiteral("sentenceList"));
    std::vector<double> ms;
    int shown = 0;
    for (const QString &query : {QStringLiteral("station please"), QStringLiteral("tomorrow coffee")}) {
        // The box is cleared and its events processed before the timer starts, so clearing the
        // previous query is not counted.
        search->clear();
        QCoreApplication::processEvents();
        for (const QChar c : query) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(search, c.toLatin1());
            // The time covers the key event and the processing of every queued event, filtering
            // included.
            QCoreApplication::processEvents(); // the list lays out and paints what it shows
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            // Keeps the row count after the last keystroke, for the printed result.
            shown = list->model()->rowCount();
        }
    }
    const Stats s = stats(ms);
    out << "Search in a course of 30,000 sentences, per keystroke (" << ms.size() << " keystrokes)\n";
    out << "  median " << QString::number(s.median, 'f', 2) << " ms, worst " << QString::number(s.worst, 'f', 2)
        << " ms (last result: " << shown << " sentences)\n";
}

} // namespace

int main(int argc, char *argv[])
{
    // Runs offscreen only when no platform is chosen and there is no X display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool device = args.contains(QStringLiteral("--device"));
    int presses = 50;
    // Index 0 is the program name, so i > 0 skips it. A missing value leaves 50, and a value under
    // 1, or one that is not a number, becomes 1.
    if (const int i = int(args.indexOf(QStringLiteral("--presses"))); i > 0 && i + 1 < args.size())
        presses = std::max(1, args[i + 1].toInt());
    keyToFirstSample(device, presses);
    searchPerKeystroke();
    return 0;
}
