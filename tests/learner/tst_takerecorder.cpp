// Takes recorded from the test server's sine microphone.
#include "learner/takerecorder.h"

#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace orvalen;

class TestTakeRecorder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QMediaDevices::defaultAudioInput().isNull())
            QSKIP("no sound server with a microphone (run through test.sh)");
    }

    void stoppedByCallWithLevels()
    {
        TakeRecorder recorder;
        QSignalSpy levels(&recorder, &TakeRecorder::levelChanged);
        QSignalSpy finished(&recorder, &TakeRecorder::finished);
        QString error;
        QVERIFY2(recorder.start(QMediaDevices::defaultAudioInput(), 30.0, true, &error), qPrintable(error));
        QSignalSpy refused(&recorder, &TakeRecorder::refused);
        QTest::qWait(1000);
        recorder.stop();
        QVERIFY(!recorder.isRecording());
        QCOMPARE(finished.size(), 1);
        const auto take = finished[0][0].value<TakeAudio>();
        QVERIFY2(std::abs(take.lengthMs() - 1000) < 250, qPrintable(QString::number(take.lengthMs())));
        QVERIFY(levels.size() >= 5);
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
        QSignalSpy finished(&recorder, &TakeRecorder::finished);
        QString error;
        const double limit = TakeRecorder::maxSeconds(0.5, {1.0, 0.5});
        QVERIFY(recorder.start(QMediaDevices::defaultAudioInput(), limit, true, &error));
        QVERIFY(finished.wait(5000));
        QVERIFY(!recorder.isRecording());
        const auto take = finished[0][0].value<TakeAudio>();
        QVERIFY2(std::abs(take.lengthMs() - 1000) < 200, qPrintable(QString::number(take.lengthMs())));
    }

    void shortTakeIsRefused()
    {
        TakeRecorder recorder;
        QSignalSpy finished(&recorder, &TakeRecorder::finished);
        QSignalSpy refused(&recorder, &TakeRecorder::refused);
        QString error;
        QVERIFY(recorder.start(QMediaDevices::defaultAudioInput(), 30.0, true, &error));
        QTest::qWait(80);
        recorder.stop();
        QCOMPARE(finished.size(), 0);
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused[0][0].toString().contains(QStringLiteral("0.2")));
    }

    void noMicrophoneSaysSo()
    {
        TakeRecorder recorder;
        QString error;
        QVERIFY(!recorder.start(QAudioDevice(), 10.0, true, &error));
        QVERIFY(error.contains(QStringLiteral("麦克风")));
        QVERIFY(!recorder.isRecording());
    }
};

QTEST_MAIN(TestTakeRecorder)
#include "tst_takerecorder.moc"
