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
    // Runs before each test with fresh folders, an empty dialog script, a new device and a new
    // bar, so no state carries from one test to the next.
    void init();
    void cleanup();

    void bar_hasItsSizeTipsAndPictures();
    void buttons_followTheDevice_data();
    void buttons_followTheDevice();
    void recording_showsOnTheBar();
    void record_withoutMicrophone_tellsTheLearner();
    void takeStoppedByItself_tellsTheLearner();

private:
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    void open(const QString &type, const QString &file);
    QString enabled() const; // "TPSsR" letters of the enabled buttons

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_recovery;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<MciDevice> m_mm;
    std::unique_ptr<RecorderBar> m_bar;
};

void TestRecorderBar::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_recovery = std::make_unique<QTemporaryDir>();
    m_dialogs = ScriptedDialogs{};
    // The fixtures run at 8000 Hz. one.wav is 8000 mono frames, 1000 ms of silence; empty.wav has
    // no frames; six.wav has six channels.
    QVERIFY(writeWave(path("one.wav"), 8000, 1, 8000, [](auto) { return std::int16_t(0); }));
    QVERIFY(writeWave(path("empty.wav"), 8000, 1, 0, [](auto) { return std::int16_t(0); }));
    QVERIFY(writeWave(path("six.wav"), 8000, 6, 800, [](auto) { return std::int16_t(0); }));
    QFile mid(path("tune.mid"));
    QVERIFY(mid.open(QIODevice::WriteOnly));
    // The QFile closes when init returns, so the MIDI bytes are on disk before any test opens
    // them.
    mid.write(oneNoteMidi());
    MciDevice::Setup setup;
    setup.recoveryFolder = m_recovery->path();
    // With no sound server, or for the missing-microphone test, the input is a null device. That
    // test is found by its name, so renaming it changes its setup.
    if (!haveSoundServer()
        || QTest::currentTestFunction() == QByteArrayLiteral("record_withoutMicrophone_tellsTheLearner"))
        setup.input = QAudioDevice();
    m_mm = std::make_unique<MciDevice>(setup);
    m_bar = std::make_unique<RecorderBar>(*m_mm, m_dialogs, QStringLiteral("Orvalen"));
    m_bar->resize(m_bar->sizeHint());
    m_bar->show();
}

// The bar is built on a reference to the device, so it is destroyed first and never outlives the
// device.
void TestRecorderBar::cleanup()
{
    m_bar.reset();
    m_mm.reset();
}

void TestRecorderBar::open(const QString &type, const QString &file)
{
    m_mm->DeviceType = type;
    m_mm->FileName = path(file);
    // Sets the device's type and file, then sends the open command, reporting the device's own
    // error text on failure.
    QVERIFY2(m_mm->setCommand("open"), qPrintable(m_mm->errorString()));
}

QString TestRecorderBar::enabled() const
{
    const char letters[] = "TPSsR"; // to start, play, pause (S), stop (s), record
    QString out;
    // Gives one letter per button in Button order and '-' where a button is disabled. For example,
    // TP--R means to start, play and record are enabled.
    for (int i = 0; i < RecorderBar::ButtonCount; ++i)
        out += m_bar->button(RecorderBar::Button(i))->isEnabled() ? QChar(letters[i]) : QChar('-');
    return out;
}

void TestRecorderBar::bar_hasItsSizeTipsAndPictures()
{
    // 132 × 20 pixels equals the 1980 × 300 twips at 15 twips a pixel.
    QCOMPARE(m_bar->sizeHint(), QSize(132, 20)); // 1980 × 300 twips
    QCOMPARE(m_bar->toolTip(), QStringLiteral("录音控制"));
    const QStringList tips{"回到开头", "播放", "暂停", "停止", "录音"};
    for (int i = 0; i < RecorderBar::ButtonCount; ++i) {
        QToolButton *b = m_bar->button(RecorderBar::Button(i));
        QCOMPARE(b->toolTip(), tips[i]);
        QCOMPARE(b->accessibleName(), tips[i]);
        QVERIFY(b->focusPolicy() & Qt::TabFocus); // the keyboard reaches it
        QVERIFY(!b->icon().pixmap(16, 16).toImage().isNull());
        // Every button must end inside the 132-pixel width.
        QVERIFY(b->geometry().right() < 132);
    }
}

void TestRecorderBar::buttons_followTheDevice_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");

    // An empty type skips the open, and an empty command sends nothing after it.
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
    // A wave with no frames allows recording only. Six channels, or a MIDI sequencer, allow
    // playback but no recording.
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
    // Opening and then closing takes the bar back to all buttons disabled.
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
    // Pause and stop are checked against a playing device, so play is sent first.
    if (command == "pause" || command == "stop")
        QVERIFY(m_mm->setCommand("play"));
    if (!command.isEmpty())
        QVERIFY(m_mm->setCommand(command));
    QCOMPARE(enabled(), expected);
}

void TestRecorderBar::recording_showsOnTheBar()
{
    // Fails rather than skips, so a missing sound server shows up as an error.
    if (!haveSoundServer())
        QFAIL("needs the sound server of the tests with an output and a microphone (scripts/sound-server.sh)");
    open("WaveAudio", "one.wav");
    QTest::mouseClick(m_bar->button(RecorderBar::Record), Qt::LeftButton);
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Recording);
    QCOMPARE(enabled(), QStringLiteral("---sR"));
    QVERIFY(m_bar->button(RecorderBar::Record)->isChecked());
    // Pressing it again changes nothing.
    QTest::mouseClick(m_bar->button(RecorderBar::Record), Qt::LeftButton);
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Recording);
    QVERIFY(m_bar->button(RecorderBar::Record)->isChecked());
    const int from = m_mm->Position().value_or(0);
    // Waits up to 10 s for the position to move 300 ms past where it stood.
    QTRY_VERIFY_WITH_TIMEOUT(m_mm->Position().value_or(0) >= from + 300, 10000);

    QTest::mouseClick(m_bar->button(RecorderBar::Stop), Qt::LeftButton);
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Stopped);
    QVERIFY(!m_bar->button(RecorderBar::Record)->isChecked());
    QCOMPARE(enabled(), QStringLiteral("TP--R"));
    // one.wav alone lasts 1000 ms, so a length above that shows the take made the file longer.
    QVERIFY(m_mm->Length().value_or(0) > 1000);
    QTest::mouseClick(m_bar->button(RecorderBar::ToStart), Qt::LeftButton);
    QCOMPARE(m_mm->Position(), std::optional<std::int32_t>(0));
    QTest::mouseClick(m_bar->button(RecorderBar::Play), Qt::LeftButton);
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Playing);
    // No dialog may appear anywhere along the record, stop and play path.
    QVERIFY(m_dialogs.calls.isEmpty());
}

void TestRecorderBar::record_withoutMicrophone_tellsTheLearner()
{
    // init gave this test a null input, so pressing record must raise exactly one message and
    // leave the device stopped and the button unchecked.
    open("WaveAudio", "one.wav");
    QTest::mouseClick(m_bar->button(RecorderBar::Record), Qt::LeftButton);
    QCOMPARE(m_dialogs.calls.size(), 1);
    QCOMPARE(m_dialogs.calls.front().caption, QStringLiteral("Orvalen"));
    QVERIFY(m_dialogs.calls.front().text.contains(QStringLiteral("没有找到麦克风")));
    QCOMPARE(m_mm->mode(), MciDevice::Mode::Stopped);
    QVERIFY(!m_bar->button(RecorderBar::Record)->isChecked());
    QCOMPARE(enabled(), QStringLiteral("TP--R"));
}

void TestRecorderBar::takeStoppedByItself_tellsTheLearner()
{
    open("WaveAudio", "one.wav");
    // Emitting the device's failed signal directly checks that the bar passes its text on
    // unchanged, with an exclamation icon.
    Q_EMIT m_mm->failed(QStringLiteral("麦克风出错，录音已停止。"));
    QCOMPARE(m_dialogs.messages(), QStringList{QStringLiteral("麦克风出错，录音已停止。")});
    QCOMPARE(m_dialogs.calls.front().icon, MsgIcon::Exclamation);
}

// Uses QTEST_MAIN rather than the GUI-less form, since the bar is a widget that gets shown.
QTEST_MAIN(TestRecorderBar)
#include "tst_recorderbar.moc"
