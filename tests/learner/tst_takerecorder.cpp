// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Takes recorded from the test server's sine microphone, and from a second
// sine source at another pitch: the server's default source as it is when
// the take starts, or the source chosen.
#include "learner/soundsources.h"
#include "learner/takerecorder.h"

#include "steppedclock.h"

#include <QMediaDevices>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <optional>

using namespace orvalen;
using orvalen::test::SteppedClock;

namespace {

// Runs the recorder's clock to `ms`, a step at a time, each once the
// microphone has delivered that much (or the take has ended).
bool runTo(TakeRecorder &recorder, SteppedClock &clock, std::int64_t ms)
{
    return clock.advanceTo(ms, [&recorder](std::int64_t at) {
        return !recorder.isRecording() || recorder.recordedSeconds() * 1000.0 >= double(at);
    });
}

QString pactl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The pitch of a steady tone, by its zero crossings over the last half.
double toneHz(const TakeAudio &take)
{
    const std::size_t from = take.samples.size() / 2;
    int crossings = 0;
    for (std::size_t i = from + 1; i < take.samples.size(); ++i)
        if ((take.samples[i - 1] < 0) != (take.samples[i] < 0))
            ++crossings;
    return crossings / 2.0 / (double(take.samples.size() - from) / take.sampleRate);
}

// Records about a second from `source` ("" for the default).
std::optional<TakeAudio> recordSecond(const QString &source, QString *error)
{
    TakeRecorder recorder;
    SteppedClock clock;
    recorder.setClock(clock.function());
    QSignalSpy finished(&recorder, &TakeRecorder::finished);
    if (!recorder.start(source, 30.0, false, error))
        return std::nullopt;
    if (!runTo(recorder, clock, 1000))
        *error = QStringLiteral("the microphone delivered %1 s in 10 s").arg(recorder.recordedSeconds());
    recorder.stop();
    if (finished.size() != 1)
        return std::nullopt;
    return finished[0][0].value<TakeAudio>();
}

} // namespace

class TestTakeRecorder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QMediaDevices::defaultAudioInput().isNull())
            QSKIP("no sound server with a microphone (run through test.sh)");
    }

    // The take holds what its clock ran for (and the 50 ms the recorder
    // allows ahead), whenever the microphone's blocks arrived.
    void stoppedByCallWithLevels()
    {
        TakeRecorder recorder;
        SteppedClock clock;
        recorder.setClock(clock.function());
        QSignalSpy levels(&recorder, &TakeRecorder::levelChanged);
        QSignalSpy finished(&recorder, &TakeRecorder::finished);
        QString error;
        QVERIFY2(recorder.start(QString(), 30.0, true, &error), qPrintable(error));
        QVERIFY(runTo(recorder, clock, 1000));
        recorder.stop();
        QVERIFY(!recorder.isRecording());
        QCOMPARE(finished.size(), 1);
        const auto take = finished[0][0].value<TakeAudio>();
        QVERIFY2(take.lengthMs() >= 1000 && take.lengthMs() <= 1050, qPrintable(QString::number(take.lengthMs())));
        QVERIFY(levels.size() >= 10); // at least one for each step of the clock
        // The sine source: a steady tone, well above silence, not clipping.
        const double peak = levels.last()[0].toDouble();
        const double rms = levels.last()[1].toDouble();
        QVERIFY2(peak > -40 && peak < -0.1, qPrintable(QString::number(peak)));
        QVERIFY2(std::abs(peak - rms - 3.0) < 1.0, qPrintable(QStringLiteral("%1 %2").arg(peak).arg(rms))); // a sine
        QVERIFY(!levels.last()[2].toBool() && !levels.last()[3].toBool());
    }

    void endsAtTheTimeLimit()
    {
        TakeRecorder recorder;
        SteppedClock clock;
        recorder.setClock(clock.function());
        QSignalSpy finished(&recorder, &TakeRecorder::finished);
        QString error;
        const double limit = TakeRecorder::maxSeconds(0.5, {1.0, 0.5});
        QVERIFY(recorder.start(QString(), limit, true, &error));
        QVERIFY(runTo(recorder, clock, 1200));
        QVERIFY(!recorder.isRecording());
        QCOMPARE(finished.size(), 1);
        const auto take = finished[0][0].value<TakeAudio>();
        QVERIFY2(take.lengthMs() >= 1000 && take.lengthMs() <= 1150, qPrintable(QString::number(take.lengthMs())));
    }

    // Takes one after another, each through a server connection made ahead
    // on a worker (asked twice, or taken while still being made): each is
    // whole, and one made ahead for a source that is not there says so.
    void recordsThroughAConnectionMadeAhead()
    {
        TakeRecorder recorder;
        QSignalSpy finished(&recorder, &TakeRecorder::finished);
        QString error;
        const double limit = TakeRecorder::maxSeconds(0.5, {1.0, 0.5});
        for (int take = 1; take <= 2; ++take) {
            SteppedClock clock;
            recorder.setClock(clock.function());
            recorder.prepare();
            recorder.prepare();
            QVERIFY2(recorder.start(QString(), limit, true, &error), qPrintable(error));
            QVERIFY(runTo(recorder, clock, 1200));
            QCOMPARE(finished.size(), take);
            const auto audio = finished.last()[0].value<TakeAudio>();
            QVERIFY2(audio.lengthMs() >= 1000 && audio.lengthMs() <= 1150,
                     qPrintable(QString::number(audio.lengthMs())));
        }
        recorder.prepare();
        QVERIFY(!recorder.start(QStringLiteral("no-such-source"), limit, true, &error));
        QVERIFY2(error.contains(QStringLiteral("no-such-source")), qPrintable(error));
    }

    // Stopped at once (before the microphone's first block, or 80 ms in by
    // the take's clock, after it): too short, never "no sound".
    void shortTakeIsRefused_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("at once") << 0;
        QTest::newRow("after 80 ms") << 80;
    }

    void shortTakeIsRefused()
    {
        QFETCH(int, ms);
        TakeRecorder recorder;
        SteppedClock clock;
        recorder.setClock(clock.function());
        QSignalSpy finished(&recorder, &TakeRecorder::finished);
        QSignalSpy refused(&recorder, &TakeRecorder::refused);
        QString error;
        QVERIFY(recorder.start(QString(), 30.0, true, &error));
        if (ms > 0)
            QVERIFY(runTo(recorder, clock, ms));
        recorder.stop();
        QCOMPARE(finished.size(), 0);
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused[0][0].toString().contains(QStringLiteral("太短")), qPrintable(refused[0][0].toString()));
    }

    void unknownSourceSaysSo()
    {
        TakeRecorder recorder;
        QString error;
        QVERIFY(!recorder.start(QStringLiteral("no-such-source"), 10.0, true, &error));
        QVERIFY2(error.contains(QStringLiteral("麦克风")), qPrintable(error));
        QVERIFY(!recorder.isRecording());
    }

    // A second source at 880 Hz made the server's default while the program
    // runs: takes follow it; a source chosen by name is recorded from
    // whatever the default is.
    void followsTheServersDefaultAndTheChoice()
    {
        const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                                      QStringLiteral("source_name=othermic"), QStringLiteral("frequency=880")});
        if (module.isEmpty())
            QSKIP("pactl cannot load a second source here");
        const QString before = pactl({QStringLiteral("get-default-source")});
        const auto restore = qScopeGuard([&] {
            pactl({QStringLiteral("set-default-source"), before.isEmpty() ? QStringLiteral("microphone") : before});
            pactl({QStringLiteral("unload-module"), module});
        });
        pactl({QStringLiteral("set-default-source"), QStringLiteral("microphone")});
        SoundSourceWatcher watcher;
        QVERIFY(watcher.start());
        QSignalSpy changed(&watcher, &SoundSourceWatcher::changed);
        const SoundSources listed = listSoundSources();
        QVERIFY(listed.answered);
        QCOMPARE(listed.defaultName, QStringLiteral("microphone"));
        QVERIFY(
            listed.sources.contains(SoundSource{QStringLiteral("othermic"), QStringLiteral("Sine source at 880 Hz")}));

        QString error;
        const auto first = recordSecond(QString(), &error);
        QVERIFY2(first, qPrintable(error));
        QVERIFY2(std::abs(toneHz(*first) - 440) < 20, qPrintable(QString::number(toneHz(*first))));

        changed.clear();
        pactl({QStringLiteral("set-default-source"), QStringLiteral("othermic")});
        QVERIFY(changed.wait(5000)); // the chooser hears of it
        QCOMPARE(listSoundSources().defaultName, QStringLiteral("othermic"));
        const auto followed = recordSecond(QString(), &error);
        QVERIFY2(followed, qPrintable(error));
        QVERIFY2(std::abs(toneHz(*followed) - 880) < 20, qPrintable(QString::number(toneHz(*followed))));

        const auto chosen = recordSecond(QStringLiteral("microphone"), &error);
        QVERIFY2(chosen, qPrintable(error));
        QVERIFY2(std::abs(toneHz(*chosen) - 440) < 20, qPrintable(QString::number(toneHz(*chosen))));
    }
};

QTEST_MAIN(TestTakeRecorder)
#include "tst_takerecorder.moc"
