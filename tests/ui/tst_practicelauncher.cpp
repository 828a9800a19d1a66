// The practice window as the program opens it: the courses read on a
// worker, and the main window's player and the practice window's never
// playing at once.
#include "learner/learnerdb.h"
#include "main/practicelauncher.h"
#include "materialfixture.h"
#include "player/engine/audioplayer.h"
#include "player/engine/wavfileoutput.h"
#include "scripteddialogs.h"
#include "soundfixtures.h"
#include "ui/practice/practicewindow.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <sndfile.h>

using namespace orvalen;
using namespace orvalen::test;

class TestPracticeLauncher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void whicheverStartsPausesTheOther()
    {
        MaterialFolder folder;
        folder.addTable(QStringLiteral("900"), {{"一", "One.", 300, 0}, {"二", "Two.", 600, 1}, {"三", "Three.", 900, 0}});
        folder.addTable(QStringLiteral("365"), {{"早", "Morning.", 400, 1}});
        QVERIFY(QDir().mkpath(folder.app.file(u"source")));
        const QString audio = folder.app.file(u"source/900.sec");
        QVERIFY(writeSound(audio, makeSignal(10.0, 16000, 1), 16000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));

        QTemporaryDir work;
        AudioPlayer main(std::make_unique<WavFileOutput>(work.filePath(QStringLiteral("main.wav"))));
        QVERIFY(main.Open(audio));
        ScriptedDialogs dialogs;
        PracticeLauncher launcher(folder.app, dialogs, main, work.filePath(QStringLiteral("learner")),
                                  std::make_unique<AudioPlayer>(
                                      std::make_unique<WavFileOutput>(work.filePath(QStringLiteral("practice.wav")))));
        launcher.startUp(); // not set to open at start
        QVERIFY(!launcher.window());
        QVERIFY(launcher.learnerDb().isOpen());
        launcher.open();
        QVERIFY(launcher.window()->isVisible());
        QTRY_VERIFY(launcher.materialsLoaded());
        QCOMPARE(launcher.window()->materials().size(), 3);
        QCOMPARE(launcher.window()->materials()[2].sentences.size(), 2); // the notebook, both courses

        QVERIFY(main.Play());
        PracticeController &c = launcher.window()->controller();
        c.select(2); // 600-900: long enough to still play below
        c.play();
        QCOMPARE(c.state(), PracticeState::Playing);
        QCOMPARE(main.state(), AudioPlayer::State::Paused);
        // The main player's first position report pauses the practice window.
        QVERIFY(main.Play());
        QTRY_COMPARE(c.state(), PracticeState::Paused);
        QCOMPARE(main.state(), AudioPlayer::State::Playing);
        QVERIFY(dialogs.messages().isEmpty());
    }

    void aDamagedLearnerDatabaseIsTold()
    {
        MaterialFolder folder;
        QTemporaryDir work;
        QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("learner"))));
        QFile damaged(work.filePath(QStringLiteral("learner/learner.db")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray("no database here ").repeated(64));
        damaged.close();
        AudioPlayer main(std::make_unique<WavFileOutput>(work.filePath(QStringLiteral("main.wav"))));
        ScriptedDialogs dialogs;
        PracticeLauncher launcher(folder.app, dialogs, main, work.filePath(QStringLiteral("learner")),
                                  std::make_unique<AudioPlayer>(
                                      std::make_unique<WavFileOutput>(work.filePath(QStringLiteral("p.wav")))));
        launcher.startUp();
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.messages()[0].contains(QStringLiteral("已损坏")));
        QVERIFY(launcher.learnerDb().isOpen());
    }
};

QTEST_MAIN(TestPracticeLauncher)
#include "tst_practicelauncher.moc"
