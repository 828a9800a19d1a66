// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/mcidevice.h"
#include "recorder/widgets/recorderbar.h"
#include "recordertesting.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace orvalen;
using namespace orvalen::test;

// The button bar of MM: which buttons the open media allows, and what the
// learner is told when a button cannot do its work.
class TestRecorderBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void bar_hasItsSizeTipsAndPictures();
    void buttons_followTheDevice_data();
    void buttons_followTheDevice();
    void recording_showsOnTheBar();
    void record_withoutMicrophone_tellsTheLearner();
    void takeStoppedByItself_tellsTheLearner();

private:
    QString path(const QString &name) const { return QDir(dir_->path()).filePath(name); }
    void open(const QString &type, const QString &file);
    QString enabled() const; // "TPSsR" letters of the enabled buttons

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QTemporaryDir> recovery_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<MciDevice> mm_;
    std::unique_ptr<RecorderBar> bar_;
};

void TestRecorderBar::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    recovery_ = std::make_unique<QTemporaryDir>();
    dialogs_ = ScriptedDialogs{};
    QVERIFY(writeWave(path("one.wav"), 8000, 1, 8000, [](auto) { return std::int16_t(0); }));
    QVERIFY(writeWave(path("empty.wav"), 8000, 1, 0, [](auto) { return std::int16_t(0); }));
    QVERIFY(writeWave(path("six.wav"), 8000, 6, 800, [](auto) { return std::int16_t(0); }));
    QFile mid(path("tune.mid"));
    QVERIFY(mid.open(QIODevice::WriteOnly));
    mid.write(oneNoteMidi());
    MciDevice::Setup setup;
    setup.recoveryFolder = recovery_->path();
    if (!haveSoundServer()
        || QTest::currentTestFunction() == QByteArrayLiteral("record_withoutMicrophone_tellsTheLearner"))
        setup.input = QAudioDevice();
    mm_ = std::make_unique<MciDevice>(setup);
    bar_ = std::make_unique<RecorderBar>(*mm_, dialogs_, QStringLiteral("Orvalen"));
    bar_->resize(bar_->sizeHint());
    bar_->show();
}

void TestRecorderBar::cleanup()
{
    bar_.reset();
    mm_.reset();
}

void TestRecorderBar::open(const QString &type, const QString &file)
{
    mm_->DeviceType = type;
    mm_->FileName = path(file);
    QVERIFY2(mm_->setCommand("open"), qPrintable(mm_->errorString()));
}

QString TestRecorderBar::enabled() const
{
    const char letters[] = "TPSsR"; // to start, play, pause (S), stop (s), record
    QString out;
    for (int i = 0; i < RecorderBar::ButtonCount; ++i)
        out += bar_->button(RecorderBar::Button(i))->isEnabled() ? QChar(letters[i]) : QChar('-');
    return out;
}

void TestRecorderBar::bar_hasItsSizeTipsAndPictures()
{
    QCOMPARE(bar_->sizeHint(), QSize(132, 20)); // 1980 × 300 twips
    QCOMPARE(bar_->toolTip(), QStringLiteral("录音控制"));
    const QStringList tips{"回到开头", "播放", "暂停", "停止", "录音"};
    for (int i = 0; i < RecorderBar::ButtonCount; ++i) {
        QToolButton *b = bar_->button(RecorderBar::Button(i));
        QCOMPARE(b->toolTip(), tips[i]);
        QCOMPARE(b->accessibleName(), tips[i]);
        QVERIFY(b->focusPolicy() & Qt::TabFocus); // the keyboard reaches it
        QVERIFY(!b->icon().pixmap(16, 16).toImage().isNull());
        QVERIFY(b->geometry().right() < 132);
    }
}

void TestRecorderBar::buttons_followTheDevice_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");

    QTest::addRow("nothing open") << ""
                                  << ""
                                  << ""
                                  << "-----";
    QTest::addRow("wave stopped") << "WaveAudio"
                                  << "one.wav"
                                  << ""
                                  << "TP--R";
    QTest::addRow("wave playing") << "WaveAudio"
                                  << "one.wav"
                                  << "play"
                                  << "T-SsR";
    QTest::addRow("wave paused") << "WaveAudio"
                                 << "one.wav"
                                 << "pause"
                                 << "TP-sR";
    QTest::addRow("wave stopped again") << "WaveAudio"
                                        << "one.wav"
                                        << "stop"
                                        << "TP--R";
    QTest::addRow("empty wave: only record") << "WaveAudio"
                                             << "empty.wav"
                                             << ""
                                             << "----R";
    QTest::addRow("six channels: no record") << "WaveAudio"
                                             << "six.wav"
                                             << ""
                                             << "TP---";
    QTest::addRow("midi: no record") << "Sequencer"
                                     << "tune.mid"
                                     << ""
                                     << "TP---";
    QTest::addRow("closed again") << "WaveAudio"
                                  << "one.wav"
                                  << "close"
                                  << "-----";
}

void TestRecorderBar::buttons_followTheDevice()
{
    QFETCH(QString, type);
    QFETCH(QString, file);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    if (!type.isEmpty())
        open(type, file);
    if (command == "pause" || command == "stop")
        QVERIFY(mm_->setCommand("play"));
    if (!command.isEmpty())
        QVERIFY(mm_->setCommand(command));
    QCOMPARE(enabled(), expected);
}

void TestRecorderBar::recording_showsOnTheBar()
{
    if (!haveSoundServer())
        QFAIL("needs the sound server of the tests with an output and a microphone (scripts/sound-server.sh)");
    open("WaveAudio", "one.wav");
    QTest::mouseClick(bar_->button(RecorderBar::Record), Qt::LeftButton);
    QCOMPARE(mm_->mode(), MciDevice::Mode::Recording);
    QCOMPARE(enabled(), QStringLiteral("---sR"));
    QVERIFY(bar_->button(RecorderBar::Record)->isChecked());
    // Pressing it again changes nothing.
    QTest::mouseClick(bar_->button(RecorderBar::Record), Qt::LeftButton);
    QCOMPARE(mm_->mode(), MciDevice::Mode::Recording);
    QVERIFY(bar_->button(RecorderBar::Record)->isChecked());
    const int from = mm_->Position().value_or(0);
    QTRY_VERIFY_WITH_TIMEOUT(mm_->Position().value_or(0) >= from + 300, 10000);

    QTest::mouseClick(bar_->button(RecorderBar::Stop), Qt::LeftButton);
    QCOMPARE(mm_->mode(), MciDevice::Mode::Stopped);
    QVERIFY(!bar_->button(RecorderBar::Record)->isChecked());
    QCOMPARE(enabled(), QStringLiteral("TP--R"));
    QVERIFY(mm_->Length().value_or(0) > 1000);
    QTest::mouseClick(bar_->button(RecorderBar::ToStart), Qt::LeftButton);
    QCOMPARE(mm_->Position(), std::optional<std::int32_t>(0));
    QTest::mouseClick(bar_->button(RecorderBar::Play), Qt::LeftButton);
    QCOMPARE(mm_->mode(), MciDevice::Mode::Playing);
    QVERIFY(dialogs_.calls.isEmpty());
}

void TestRecorderBar::record_withoutMicrophone_tellsTheLearner()
{
    open("WaveAudio", "one.wav");
    QTest::mouseClick(bar_->button(RecorderBar::Record), Qt::LeftButton);
    QCOMPARE(dialogs_.calls.size(), 1);
    QCOMPARE(dialogs_.calls.front().caption, QStringLiteral("Orvalen"));
    QVERIFY(dialogs_.calls.front().text.contains(QStringLiteral("没有找到麦克风")));
    QCOMPARE(mm_->mode(), MciDevice::Mode::Stopped);
    QVERIFY(!bar_->button(RecorderBar::Record)->isChecked());
    QCOMPARE(enabled(), QStringLiteral("TP--R"));
}

void TestRecorderBar::takeStoppedByItself_tellsTheLearner()
{
    open("WaveAudio", "one.wav");
    Q_EMIT mm_->failed(QStringLiteral("麦克风出错，录音已停止。"));
    QCOMPARE(dialogs_.messages(), QStringList{QStringLiteral("麦克风出错，录音已停止。")});
    QCOMPARE(dialogs_.calls.front().icon, MsgIcon::Exclamation);
}

QTEST_MAIN(TestRecorderBar)
#include "tst_recorderbar.moc"
