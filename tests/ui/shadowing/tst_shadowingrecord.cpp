// A take recorded from the test server's sine microphone through the panel.
#include "shadowingfixture.h"

#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace orvalen;
using namespace orvalen::test;

class TestShadowingRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordedTakeAppearsWithItsLength()
    {
        if (QMediaDevices::defaultAudioInput().isNull())
            QSKIP("no sound server with a microphone (run through test.sh)");
        ShadowingFixture fixture;
        auto panel = fixture.makePanel();
        QSignalSpy changed(panel.get(), &ShadowingPanel::takesChanged);
        panel->toggleRecording();
        QVERIFY2(panel->message().contains(QStringLiteral("正在录音")), qPrintable(panel->message()));
        QTest::qWait(1500);
        panel->toggleRecording();
        QVERIFY(changed.wait(5000));
        QCOMPARE(panel->takeList()->topLevelItemCount(), 1);
        const QString length = panel->takeList()->topLevelItem(0)->text(1);
        QVERIFY2(length == QStringLiteral("1.5 秒") || length == QStringLiteral("1.4 秒")
                     || length == QStringLiteral("1.6 秒"),
                 qPrintable(length));
        panel->playLastTake();
        QCOMPARE(fixture.playback.calls.last(), QStringLiteral("file@0"));
    }
};

QTEST_MAIN(TestShadowingRecord)
#include "tst_shadowingrecord.moc"
