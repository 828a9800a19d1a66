// A take recorded from the test server's sine microphone through the panel.
#include "shadowingfixture.h"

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
        QSignalSpy changed(panel.get(), &ShadowingPanel::takesChanged);
        panel->toggleRecording();
        QVERIFY2(panel->message().contains(QStringLiteral("正在录音")), qPrintable(panel->message()));
        QTest::qWait(1500);
        panel->toggleRecording();
        QVERIFY(changed.wait(5000));
        QCOMPARE(panel->takeList()->topLevelItemCount(), 1);
        QVERIFY2(std::abs(listedSeconds(*panel) - 1.5) <= 0.15, qPrintable(QString::number(listedSeconds(*panel))));
        panel->playLastTake();
        QCOMPARE(fixture.playback.calls.last(), QStringLiteral("file@0"));
    }

    void recordedWhileListeningLinesUpByTheLatency()
    {
        ShadowingFixture fixture;
        fixture.playback.latency = 0.4;
        auto panel = fixture.makePanel();
        QSignalSpy changed(panel.get(), &ShadowingPanel::takesChanged);
        panel->recordWhileListening();
        QCOMPARE(fixture.playback.calls.last(), QStringLiteral("model@0"));
        QTest::qWait(1500);
        panel->recordWhileListening();
        // The learner stopped before the model's end: the model stops too.
        QCOMPARE(fixture.playback.calls.last(), QStringLiteral("stop"));
        QVERIFY(changed.wait(5000));
        // What was recorded before the learner could hear the model is cut.
        QVERIFY2(std::abs(listedSeconds(*panel) - 1.1) <= 0.15, qPrintable(QString::number(listedSeconds(*panel))));
    }
};

QTEST_MAIN(TestShadowingRecord)
#include "tst_shadowingrecord.moc"
