// The whole program as wired in one place: the main window, the sentence
// player, the real audio player component (rendering into a WAV file) and the
// recorder, driven through the window's own menu and controls.
#include "main/trainer.h"
#include "playerfixture.h"
#include "player/engine/audioplayer.h"
#include "player/engine/wavfileoutput.h"
#include "player/sentenceplayer.h"
#include "recorder/mcidevice.h"
#include "scripteddialogs.h"
#include "ui/frmtrue.h"

#include <QAction>
#include <QAudioDevice>
#include <QDataStream>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

namespace {

constexpr int kRate = 16000;
constexpr int kFramesPerUnit = kRate / 100;

// A mono 16-bit WAV file of `units` position units of a quiet tone.
bool writeTone(const QString &path, int units)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const quint32 dataBytes = quint32(units * kFramesPerUnit * 2);
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (int i = 0; i < units * kFramesPerUnit; ++i)
        out << qint16((i % 40) < 20 ? 800 : -800);
    return out.status() == QDataStream::Ok;
}

} // namespace

class TestTrainer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The recorder looks for left-over takes in the per-user data folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void notebook_playsEveryMarkedRowAcrossBothFiles();
    void lostSoundOutput_isToldOnce();
};

void TestTrainer::notebook_playsEveryMarkedRowAcrossBothFiles()
{
    // The marked "365" sentence lies later in its file than the marked "900"
    // sentence in its own: at the change of file the position just reached is
    // already past the whole of the next row.
    ProgramFolder folder;
    folder.addTable(QStringLiteral("365"), course(QStringLiteral("365"), 6, {5}));
    folder.addTable(QStringLiteral("900"), course(QStringLiteral("900"), 3, {1}));
    QVERIFY(writeTone(folder.audio(QStringLiteral("365")), 650));
    QVERIFY(writeTone(folder.audio(QStringLiteral("900")), 350));

    QTemporaryDir scratch;
    const QString rendered = scratch.filePath(QStringLiteral("out.wav"));
    ScriptedDialogs dialogs;
    MciDevice::Setup setup;
    setup.recoveryFolder = scratch.filePath(QStringLiteral("recovery"));
    setup.input = QAudioDevice(); // no microphone needed here
    Trainer trainer(folder.app, dialogs,
                    SettingsStore::atFile(scratch.filePath(QStringLiteral("settings.ini")),
                                          QStringLiteral("orvalen")),
                    std::make_unique<AudioPlayer>(std::make_unique<WavFileOutput>(rendered)),
                    std::make_unique<MciDevice>(setup));
    trainer.window().load();

    // What the window shows at every notification, after the player's own handling.
    frmTrue &w = trainer.window();
    QStringList shown;
    QObject::connect(&trainer.Mp3Play1(), &AudioComponent::PositionChanged, &w, [&] {
        const QString now = w.ui.Label2->text() + QLatin1Char(' ') + w.ui.Text2->toPlainText();
        if (shown.isEmpty() || shown.last() != now)
            shown << now;
    });

    w.menu().mnuBook->trigger();
    QVERIFY(QTest::qWaitFor(
        [&] { return trainer.Mp3Play1().state() != AudioPlayer::State::Playing; }, 20000));

    const QString row1 = QStringLiteral("第1句 365 en 5\n\n365 中 5");
    const QString row2 = QStringLiteral("第2句 900 en 1\n\n900 中 1");
    QCOMPARE(shown, (QStringList{row1, row2}));
    QCOMPARE(trainer.Mp3Play1().state(), AudioPlayer::State::Stopped);
    // Both rows were heard whole: 100 units each.
    const auto *output = static_cast<WavFileOutput *>(trainer.Mp3Play1().output());
    QCOMPARE(output->framesWritten(), 200 * kFramesPerUnit);
    QCOMPARE(trainer.player().state().ResumeSlots[kMaterialNotebook], 0); // ran to its end
    QVERIFY(dialogs.calls.isEmpty());
}

void TestTrainer::lostSoundOutput_isToldOnce()
{
    ProgramFolder folder;
    QTemporaryDir scratch;
    ScriptedDialogs dialogs;
    MciDevice::Setup setup;
    setup.recoveryFolder = scratch.filePath(QStringLiteral("recovery"));
    setup.input = QAudioDevice();
    Trainer trainer(folder.app, dialogs,
                    SettingsStore::atFile(scratch.filePath(QStringLiteral("settings.ini")),
                                          QStringLiteral("orvalen")),
                    std::make_unique<AudioPlayer>(std::make_unique<WavFileOutput>(scratch.filePath(QStringLiteral("o.wav")))),
                    std::make_unique<MciDevice>(setup));
    trainer.window().load();
    dialogs.calls.clear();
    Q_EMIT trainer.Mp3Play1().OutputLost(QStringLiteral("the server went away"));
    QTRY_COMPARE(dialogs.calls.size(), 1);
    QVERIFY(dialogs.messages().first().contains(QStringLiteral("声音输出设备断开了")));
    QTest::qWait(50);
    QCOMPARE(dialogs.calls.size(), 1);
}

QTEST_MAIN(TestTrainer)
#include "tst_trainer.moc"
