// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// A take recorded from the test server's sine microphone through the panel.
#include "shadowingfixture.h"
#include "steppedclock.h"

#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

using namespace orvalen;
using namespace orvalen::test;

namespace {
double listedSeconds(const ShadowingPanel &panel)
{
    QString text = panel.takeList()->topLevelItem(0)->text(1);
    text.remove(QStringLiteral(" 秒"));
    return text.toDouble();
}

// Records for `ms` by the take's own clock, however slowly the microphone's
// blocks arrive on a busy machine.
bool recordFor(RecorderCapture &capture, SteppedClock &clock, std::int64_t ms)
{
    return clock.advanceTo(ms, [&capture](std::int64_t at) {
        return !capture.isRecording() || capture.recordedSeconds() * 1000.0 >= double(at);
    });
}
} // namespace

class TestShadowingRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QMediaDevices::defaultAudioInput().isNull())
            QSKIP("no sound server with a microphone (run through test.sh)");
    }

    void recordedTakeAppearsWithItsLength()
    {
        ShadowingFixture fixture;
        auto panel = fixture.makePanel();
        SteppedClock clock;
        fixture.capture().setClock(clock.function());
        QSignalSpy changed(&panel->session(), &TakeSession::takesChanged);
        panel->session().toggleRecording();
        QVERIFY2(panel->message().contains(QStringLiteral("正在录音")), qPrintable(panel->message()));
        QVERIFY(recordFor(fixture.capture(), clock, 1500));
        panel->session().toggleRecording();
        QVERIFY(changed.wait(5000));
        QCOMPARE(panel->takeList()->topLevelItemCount(), 1);
        // The recorder holds at most 50 ms ahead of its clock; the list
        // shows tenths.
        QVERIFY2(listedSeconds(*panel) >= 1.5 && listedSeconds(*panel) <= 1.6,
                 qPrintable(QString::number(listedSeconds(*panel))));
        panel->session().playTake();
        QCOMPARE(fixture.playback.calls.last(), QStringLiteral("file@0"));
    }

    void recordedWhileListeningLinesUpByTheLatency()
    {
        ShadowingFixture fixture;
        fixture.playback.latency = 0.4;
        auto panel = fixture.makePanel();
        SteppedClock clock;
        fixture.capture().setClock(clock.function());
        QSignalSpy changed(&panel->session(), &TakeSession::takesChanged);
        panel->session().recordWhileListening();
        QCOMPARE(fixture.playback.calls.last(), QStringLiteral("model@0"));
        QVERIFY(recordFor(fixture.capture(), clock, 1500));
        panel->session().recordWhileListening();
        // The learner stopped before the model's end: the model stops too.
        QCOMPARE(fixture.playback.calls.last(), QStringLiteral("stop"));
        QVERIFY(changed.wait(5000));
        // What was recorded before the learner could hear the model is cut.
        QVERIFY2(listedSeconds(*panel) >= 1.1 && listedSeconds(*panel) <= 1.2,
                 qPrintable(QString::number(listedSeconds(*panel))));
    }

    // The take stops by itself (here at its time limit) while the model
    // still plays: the model plays on to its end, and the take is settled
    // (a drill would go on to compare) only once the model has ended.
    void modelPlaysToItsEndAfterAnAutomaticStop()
    {
        ShadowingFixture fixture;
        auto panel = fixture.makePanel();
        panel->session().setTakeLimit({0.0, 0.6});
        QSignalSpy recording(&panel->session(), &TakeSession::recordingChanged);
        QSignalSpy changed(&panel->session(), &TakeSession::takesChanged);
        QSignalSpy settled(&panel->session(), &TakeSession::takeSettled);
        panel->session().recordWhileListening();
        QCOMPARE(fixture.playback.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("model@0")}));
        QVERIFY(changed.wait(5000)); // kept
        QCOMPARE(recording.last()[0].toBool(), false);
        QCOMPARE(fixture.playback.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("model@0")}));
        QCoreApplication::processEvents();
        QCOMPARE(settled.size(), 0);
        panel->session().playbackFinished(); // the model's end
        QVERIFY(settled.wait(2000));
        QCOMPARE(settled.size(), 1);
    }
};

QTEST_MAIN(TestShadowingRecord)
#include "tst_shadowingrecord.moc"
