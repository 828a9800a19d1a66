// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The practice window as the program opens it: the courses read on a
// worker, and the main window's player and the practice window's never
// playing at once.
#include "import/librarystore.h"
#include "learner/learnerdb.h"
#include "main/practicelauncher.h"
#include "main/practicetakes.h"
#include "materialfixture.h"
#include "player/engine/audiodecoder.h"
#include "player/engine/audioplayer.h"
#include "player/engine/packetscan.h"
#include "player/engine/wavfileoutput.h"
#include "scripteddialogs.h"
#include "soundfixtures.h"
#include "ui/practice/boundarydialog.h"
#include "ui/practice/boundaryeditor.h"
#include "ui/practice/importwizard.h"
#include "ui/practice/practicewindow.h"
#include "takes/takesession.h"
#include "ui/practice/shadowingpanel.h"

#include <QAction>
#include <QComboBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QDockWidget>
#include <QListView>
#include <QScreen>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <sndfile.h>
#include <sqlite3.h>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// A program folder with both courses, the 900 course's audio, and the
// launcher on players that write WAV files.
struct Rig {
    MaterialFolder folder;
    QTemporaryDir work;
    ScriptedDialogs dialogs;
    std::unique_ptr<AudioPlayer> main;
    std::unique_ptr<PracticeLauncher> launcher;

    bool openWindow(std::unique_ptr<AudioOutput> practiceOutput = {})
    {
        folder.addTable(QStringLiteral("900"),
                        {{"一", "One.", 300, 0}, {"二", "Two.", 600, 1}, {"三", "Three.", 900, 0}});
        folder.addTable(QStringLiteral("365"), {{"早", "Morning.", 400, 1}});
        const QString audio = folder.app.file(u"source/900.sec");
        if (!QDir().mkpath(folder.app.file(u"source"))
            || !writeSound(audio, makeSignal(10.0, 16000, 1), 16000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16))
            return false;
        main =
            std::make_unique<AudioPlayer>(std::make_unique<WavFileOutput>(work.filePath(QStringLiteral("main.wav"))));
        if (!main->Open(audio))
            return false;
        return reopen(std::move(practiceOutput));
    }

    // The launcher anew over the same folders, as after a restart.
    bool reopen(std::unique_ptr<AudioOutput> practiceOutput = {})
    {
        launcher.reset();
        launcher = std::make_unique<PracticeLauncher>(
            folder.app, dialogs, *main, work.filePath(QStringLiteral("learner")),
            std::make_unique<AudioPlayer>(
                practiceOutput ? std::move(practiceOutput)
                               : std::make_unique<WavFileOutput>(work.filePath(QStringLiteral("practice.wav")))));
        launcher->startUp(); // not set to open at start
        if (launcher->window() || !launcher->learnerDb().isOpen())
            return false;
        launcher->open();
        return launcher->window()->isVisible() && QTest::qWaitFor([this] { return launcher->materialsLoaded(); });
    }

    // Closes the launcher and opens another on the same folders, as a new
    // start of the program does.
    bool relaunch()
    {
        launcher.reset();
        launcher =
            std::make_unique<PracticeLauncher>(folder.app, dialogs, *main, work.filePath(QStringLiteral("learner")),
                                               std::make_unique<AudioPlayer>(std::make_unique<WavFileOutput>(
                                                   work.filePath(QStringLiteral("practice.wav")))));
        launcher->startUp();
        launcher->open();
        return QTest::qWaitFor([this] { return launcher->materialsLoaded(); });
    }
};

// An output that takes everything at once until it is told the sound
// server went away.
class LosableOutput final : public AudioOutput {
public:
    bool lost = false;
    bool start(const PcmFormat &) override
    {
        m_written = 0;
        return !lost;
    }
    void stop() override {}
    std::int64_t framesFree() const override { return 4096; }
    std::int64_t write(const std::int16_t *, std::int64_t count) override
    {
        m_written += count;
        return count;
    }
    std::int64_t framesHeard() const override { return m_written; }
    bool isPaced() const override { return false; }
    bool hasFailed() const override { return lost; }
    QString errorString() const override { return lost ? QStringLiteral("the server went away") : QString(); }

private:
    std::int64_t m_written = 0;
};

// The import wizard, asked for as the window's menu asks for it.
ui::ImportWizard *openImportWizard(PracticeWindow &window, PracticeLauncher &launcher)
{
    Q_EMIT window.importRequested();
    return qobject_cast<ui::ImportWizard *>(launcher.importWizard());
}

// The notebook's sentences as "course:row".
QStringList notebookRows(const PracticeWindow &window)
{
    QStringList rows;
    for (const PracticeMaterial &m : window.materials())
        if (m.key == kNotebookKey)
            for (const PracticeSentence &s : m.sentences)
                rows << QStringLiteral("%1:%2").arg(s.course).arg(s.row);
    return rows;
}

} // namespace

class TestPracticeLauncher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void whicheverStartsPausesTheOther()
    {
        Rig rig;
        QVERIFY(rig.openWindow());
        PracticeLauncher &launcher = *rig.launcher;
        QCOMPARE(launcher.window()->materials().size(), 3);
        QCOMPARE(launcher.window()->materials()[2].sentences.size(), 2); // the notebook, both courses

        QVERIFY(rig.main->Play());
        PracticeController &c = launcher.window()->controller();
        c.select(2); // 600-900: long enough to still play below
        c.play();
        QCOMPARE(c.state(), PracticeState::Playing);
        QCOMPARE(rig.main->state(), AudioPlayer::State::Paused);
        // The main player's first position report pauses the practice window.
        QVERIFY(rig.main->Play());
        QTRY_COMPARE(c.state(), PracticeState::Paused);
        QCOMPARE(rig.main->state(), AudioPlayer::State::Playing);
        QVERIFY(rig.dialogs.messages().isEmpty());
    }

    // The window opens at a size where the sentence list shows a typical
    // row (its English and its Chinese) whole beside the takes panel, all of
    // it on the screen; the panel hides and comes back from the 显示 menu.
    void theSentenceListHasRoomBesideTheTakes()
    {
        Rig rig;
        QVERIFY(rig.openWindow());
        PracticeWindow &window = *rig.launcher->window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *list = window.findChild<QListView *>(QStringLiteral("sentenceList"));
        QVERIFY(list);
        const QString typical = QStringLiteral("88  I added the meeting to my calendar.  我把会议加到日历里了。");
        const int needed = list->fontMetrics().horizontalAdvance(typical) + 8; // the item's margins
        QVERIFY2(needed <= list->viewport()->width(),
                 qPrintable(QStringLiteral("%1 px for %2").arg(list->viewport()->width()).arg(needed)));
        QDockWidget *dock = nullptr;
        for (auto *d : window.findChildren<QDockWidget *>())
            dock = d->isVisible() ? d : dock;
        QVERIFY(dock);
        QVERIFY(window.screen()->availableGeometry().contains(window.frameGeometry()));

        QAction *toggle = window.findChild<QAction *>(QStringLiteral("action_toggle_") + dock->objectName());
        QVERIFY(toggle);
        const int withPanel = list->width();
        toggle->trigger();
        QTRY_VERIFY(!dock->isVisible());
        QVERIFY(list->width() >= withPanel);
        toggle->trigger();
        QTRY_VERIFY(dock->isVisible());
    }

    // The takes sit in the window beside the sentence on show; T plays the
    // last take on the window's engine (stopping a drill first) and C plays
    // the model, then the take.
    void takesFollowTheSentenceAndItsKeys()
    {
        Rig rig;
        QVERIFY(rig.openWindow());
        PracticeWindow &window = *rig.launcher->window();
        PracticeTakes *takes = rig.launcher->takes();
        QVERIFY(takes);
        ShadowingPanel *panel = takes->panel();
        QVERIFY(qobject_cast<QDockWidget *>(panel->parentWidget()));
        PracticeController &c = window.controller();
        c.select(1);
        QCOMPARE(panel->session().sentence().course, QStringLiteral("900"));
        QCOMPARE(panel->session().sentence().start, 300);
        QCOMPARE(panel->session().sentence().end, 600);

        TakeAudio take;
        take.sampleRate = 16000;
        take.samples = makeSignal(1.0, 16000, 1);
        panel->session().keepTake(take);
        QTRY_COMPARE(panel->takeList()->topLevelItemCount(), 1);

        QSignalSpy ends(&rig.launcher->player(), &AudioComponent::PlaybackEnded);
        c.play();
        QCOMPARE(c.state(), PracticeState::Playing);
        window.keyAction(QStringLiteral("playTake"))->trigger();
        QCOMPARE(c.state(), PracticeState::Idle);
        QTRY_COMPARE(ends.count(), 1); // the take, to the end of its file

        QSignalSpy shown(&panel->session(), &TakeSession::comparisonShown);
        window.keyAction(QStringLiteral("compare"))->trigger();
        QTRY_COMPARE(shown.count(), 1);
        QTRY_COMPARE(ends.count(), 2); // the model stops at its end; then the take
        QCOMPARE(c.state(), PracticeState::Idle);
    }

    // The sound server goes away while the practice window plays: the
    // window says so, once, and the drill does not run on in silence.
    void aLostSoundOutputIsToldInThePracticeWindow()
    {
        Rig rig;
        auto output = std::make_unique<LosableOutput>();
        LosableOutput *losable = output.get();
        QVERIFY(rig.openWindow(std::move(output)));
        PracticeWindow &window = *rig.launcher->window();
        PracticeController &c = window.controller();
        QSignalSpy lost(&rig.launcher->player(), &AudioComponent::OutputLost);
        c.select(1);
        QVERIFY(window.startDrill());
        QCOMPARE(c.state(), PracticeState::Playing);
        losable->lost = true;
        QTRY_COMPARE(lost.count(), 1);
        const QString told = QStringLiteral("声音输出设备断开了，播放已停止。请检查声音设备，再按播放键继续。");
        QCOMPARE(window.notice(), told);
        QCOMPARE(c.state(), PracticeState::Idle);
        QCOMPARE(c.drillPosition(), -1);
        QCoreApplication::processEvents(); // the end of the play that follows changes nothing
        QCOMPARE(window.notice(), told);
        QCOMPARE(lost.count(), 1);
        QVERIFY(rig.dialogs.messages().isEmpty());
    }

    // A take file that is garbage, empty or claims 2^36 frames: T says it
    // cannot be played, C says why it cannot compare, and nothing aborts.
    void badTakesAreToldNotPlayed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("garbage") << QStringLiteral("garbage");
        QTest::newRow("empty") << QStringLiteral("empty");
        QTest::newRow("header claims 2^36 frames") << QStringLiteral("huge");
    }
    void badTakesAreToldNotPlayed()
    {
        QFETCH(QString, kind);
        Rig rig;
        QVERIFY(rig.openWindow());
        PracticeWindow &window = *rig.launcher->window();
        ShadowingPanel *panel = rig.launcher->takes()->panel();
        window.controller().select(1);
        TakeAudio take;
        take.sampleRate = 16000;
        take.samples = makeSignal(1.0, 16000, 1);
        panel->session().keepTake(take);
        QTRY_COMPARE(panel->takeList()->topLevelItemCount(), 1);
        QDirIterator it(rig.work.filePath(QStringLiteral("learner/takes")), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(it.hasNext());
        const QString path = it.next();
        QVERIFY(!it.hasNext());
        if (kind == u"huge") {
            QVERIFY(writeFlacClaiming(path, take.samples, 16000, 1, (std::uint64_t(1) << 36) - 1));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (kind == u"garbage")
                file.write(QByteArray("fLaC and nothing after it ").repeated(100));
        }

        window.keyAction(QStringLiteral("playTake"))->trigger();
        QCOMPARE(panel->message(), QStringLiteral("这遍录音无法播放，文件可能已损坏。"));

        QSignalSpy shown(&panel->session(), &TakeSession::comparisonShown);
        QSignalSpy ended(&panel->session(), &TakeSession::compareEnded);
        window.keyAction(QStringLiteral("compare"))->trigger();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(shown.count(), 0);
        QVERIFY2(panel->message().startsWith(QStringLiteral("无法对比：")), qPrintable(panel->message()));
    }

    // The microphone the learner chose is the one shown (and recorded from)
    // after a restart.
    void microphoneChoiceIsKept()
    {
        Rig rig;
        QVERIFY(rig.openWindow());
        QCOMPARE(rig.launcher->takes()->panel()->microphoneChooser()->currentData().toString(), QString());
        rig.launcher->takes()->session().chooseMicrophone(QStringLiteral("usb-headset"));
        QVERIFY(rig.reopen());
        QComboBox *chooser = rig.launcher->takes()->panel()->microphoneChooser();
        QCOMPARE(chooser->currentData().toString(), QStringLiteral("usb-headset"));
    }

    // A course the import wizard hands over joins the picker, plays from
    // its own audio and keeps its notebook marks in the learner database.
    void importedCoursesArePractisedLikeTheOthers()
    {
        Rig rig;
        QVERIFY(rig.openWindow());
        PracticeWindow &window = *rig.launcher->window();
        auto *wizard = openImportWizard(window, *rig.launcher);
        QVERIFY(wizard);
        const QString audio = rig.folder.app.file(u"source/900.sec");
        import::NewCourse course{
            QStringLiteral("我的录音"),
            audio,
            false,
            { {1, 100, 250, QStringLiteral("Hello there."), QStringLiteral("你好。"), false, {}},
              {2, 0, 0, QStringLiteral("Not heard."), QString(), false, QStringLiteral("sentence not found")},
              { 3,
                300,
                450,
                QStringLiteral("Bye."),
                QStringLiteral("再见。"),
                false,
                {} } }};
        Q_EMIT wizard->courseAccepted(course);
        QTRY_COMPARE(window.materials().size(), 4);
        const PracticeMaterial &mine = window.materials()[3];
        QCOMPARE(mine.key, QStringLiteral("import:1"));
        QCOMPARE(mine.title, QStringLiteral("我的录音"));
        QCOMPARE(mine.sentences.size(), 2); // the one without audio waits for the editor
        QCOMPARE(mine.sentences[1].start, 300);
        QCOMPARE(mine.sentences[1].audioPath, audio);

        window.chooseMaterial(3);
        window.controller().select(1);
        window.keyAction(QStringLiteral("mark"))->trigger();
        rig.launcher->learnerDb().writer()->waitForWrites(); // the mark is written on the writer's thread
        import::LibraryStore store(rig.launcher->learnerDb().database(), QString());
        const auto rows = store.sentences(1);
        QCOMPARE(rows.size(), std::size_t(3));
        QVERIFY(!rows[0].marked);
        QVERIFY(rows[2].marked);
        QVERIFY(rig.dialogs.messages().isEmpty());
        // The notebook holds the mark at once, and after a restart.
        QCOMPARE(notebookRows(window), (QStringList{"365:1", "900:2", "import:1:3"}));
        QVERIFY(rig.relaunch());
        QCOMPARE(notebookRows(*rig.launcher->window()), (QStringList{"365:1", "900:2", "import:1:3"}));
    }

    // The course is added on the learner database's writer: while another
    // program holds the file the window's thread goes on, and the course
    // joins once the file is let go. One that cannot be added is told.
    void anImportedCourseIsAddedOffTheWindowsThread()
    {
        Rig rig;
        QVERIFY(rig.openWindow());
        PracticeWindow &window = *rig.launcher->window();
        auto *wizard = openImportWizard(window, *rig.launcher);
        QVERIFY(wizard);
        const QString audio = rig.folder.app.file(u"source/900.sec");
        const import::NewCourse course{
            QStringLiteral("我的录音"),
            audio,
            false,
            {{1, 100, 250, QStringLiteral("Hello there."), QStringLiteral("你好。"), false, {}}}};
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            other.setDatabaseName(rig.launcher->learnerDb().path());
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
            Q_EMIT wizard->courseAccepted(course);
            // The window's thread runs its events while the write waits.
            QTimer beat;
            QSignalSpy beats(&beat, &QTimer::timeout);
            beat.start(0);
            QVERIFY(beats.wait());
            QCOMPARE(rig.launcher->learnerDb().writer()->pending(), 1);
            QCOMPARE(window.materials().size(), 3);
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("COMMIT")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        QTRY_COMPARE(window.materials().size(), 4);
        QVERIFY(rig.dialogs.messages().isEmpty());

        import::NewCourse nameless = course;
        nameless.name.clear();
        Q_EMIT wizard->courseAccepted(nameless);
        QTRY_COMPARE(rig.dialogs.messages().size(), 1);
        QVERIFY(rig.dialogs.messages()[0].contains(QStringLiteral("导入没有成功，什么也没有加入")));
        QCOMPARE(window.materials().size(), 4);
    }

    // An imported course's boundaries open again in the editor from the
    // window's menu; Save stores them and the window plays the new spans.
    void importedBoundariesCanBeMendedLater()
    {
        Rig rig;
        QVERIFY(rig.openWindow());
        PracticeWindow &window = *rig.launcher->window();
        auto *wizard = openImportWizard(window, *rig.launcher);
        QVERIFY(wizard);
        const QString audio = rig.folder.app.file(u"source/900.sec");
        Q_EMIT wizard->courseAccepted(import::NewCourse{
            QStringLiteral("我的录音"),
            audio,
            false,
            {{1, 100, 250, QStringLiteral("Hello there."), QString(), false, QStringLiteral("speech at the boundary")},
             {2, 250, 450, QStringLiteral("Bye."), QString(), false, {}}}});
        QTRY_COMPARE(window.materials().size(), 4);
        window.chooseMaterial(3);
        window.findChild<QAction *>(QStringLiteral("action_editBoundaries"))->trigger();
        auto *dialog = qobject_cast<ui::BoundaryDialog *>(rig.launcher->boundaryDialog());
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->editor()->isEnabled()); // the waveform was read
        QCOMPARE(dialog->editor()->currentRow(), 0);
        QVERIFY(dialog->editor()->moveBoundary(300));
        dialog->accept();
        rig.launcher->learnerDb().writer()->waitForWrites();
        import::LibraryStore store(rig.launcher->learnerDb().database(), QString());
        const auto rows = store.sentences(1);
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0].end, 300);
        QCOMPARE(rows[1].start, 300);
        // Read anew, and back on the course being mended.
        QTRY_COMPARE(rig.launcher->window()->controller().material().sentences[1].start, 300);
        QCOMPARE(rig.launcher->window()->controller().material().key, QStringLiteral("import:1"));
    }

    // A course the course tool imports while the window runs joins the
    // picker when the learner comes back to the window, with its marks in
    // the notebook after; what the learner was practising stays.
    void aCourseImportedElsewhereJoinsOnActivation()
    {
        Rig rig;
        QVERIFY(rig.openWindow());
        PracticeWindow &window = *rig.launcher->window();
        window.chooseMaterial(1);
        window.controller().select(0);
        const QString audio = rig.folder.app.file(u"source/900.sec");
        {
            // Another connection, as another process would write.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tool"));
            other.setDatabaseName(rig.launcher->learnerDb().path());
            QVERIFY(other.open());
            import::LibraryStore tool(other, QString());
            const auto id = tool.addCourse(import::NewCourse{
                QStringLiteral("命令行"),
                audio,
                false,
                {{1, 100, 250, QStringLiteral("Hello there."), QStringLiteral("你好。"), false, {}}}});
            QVERIFY2(id, qPrintable(tool.error()));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tool"));
        QCOMPARE(window.materials().size(), 3);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window, &activate);
        QCOMPARE(window.materials().size(), 4);
        QCOMPARE(window.materials()[3].title, QStringLiteral("命令行"));
        QCOMPARE(window.controller().material().key, QStringLiteral("365"));
        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("materialPicker"))->count(), 4);
        // Nothing new: nothing added twice.
        QCoreApplication::sendEvent(&window, &activate);
        QCOMPARE(window.materials().size(), 4);

        window.chooseMaterial(3);
        window.controller().select(0);
        window.keyAction(QStringLiteral("mark"))->trigger();
        QCOMPARE(notebookRows(window), (QStringList{"365:1", "900:2", "import:1:1"}));
    }

    // An imported course's long MP3 is read ahead once the courses are
    // known, so that its first sentence does not wait for the index.
    void importedCoursesLongAudioIsReadAhead()
    {
        Rig rig;
        QVERIFY(rig.openWindow());
        const QString piece = rig.work.filePath(QStringLiteral("piece.mp3"));
        QVERIFY(writeMp3(piece, Mp3Kind::VbrHeaderless, makeSignal(10, 44100, 2), 44100, 2));
        const QString audio = repeatFile(piece, 10, rig.work.filePath(QStringLiteral("lecture.mp3")));
        QVERIFY(QFileInfo(audio).size() > AudioDecoder::kInlineScanBytes);
        QVERIFY(!PacketScanCache::instance().stored(audio));

        PracticeWindow &window = *rig.launcher->window();
        auto *wizard = openImportWizard(window, *rig.launcher);
        QVERIFY(wizard);
        Q_EMIT wizard->courseAccepted(
            import::NewCourse{QStringLiteral("讲座"),
                              audio,
                              false,
                              {{1, 100, 250, QStringLiteral("Hello there."), QStringLiteral("你好。"), false, {}}}});
        QTRY_COMPARE(window.materials().size(), 4);
        QTRY_VERIFY(PacketScanCache::instance().stored(audio));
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
        PracticeLauncher launcher(
            folder.app, dialogs, main, work.filePath(QStringLiteral("learner")),
            std::make_unique<AudioPlayer>(std::make_unique<WavFileOutput>(work.filePath(QStringLiteral("p.wav")))));
        launcher.startUp();
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.messages()[0].contains(QStringLiteral("已损坏")));
        QVERIFY(launcher.learnerDb().isOpen());
    }

    // A file another program holds is told once and opened when the window
    // is opened after it was let go; a read-only one is told once and read.
    void aLockedOrReadOnlyDatabaseIsToldOnce_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("told");
        QTest::newRow("locked") << true << QStringLiteral("正被另一个程序占用");
        QTest::newRow("read-only") << false << QStringLiteral("现在不能写入");
    }
    void aLockedOrReadOnlyDatabaseIsToldOnce()
    {
        QFETCH(bool, locked);
        QFETCH(QString, told);
        MaterialFolder folder;
        QTemporaryDir work;
        const QString learner = work.filePath(QStringLiteral("learner"));
        {
            LearnerDb db(learner);
            QVERIFY(db.open().usable());
        }
        sqlite3 *other = nullptr;
        if (locked) {
            sqlite3_open(QFile::encodeName(learner + QStringLiteral("/learner.db")).constData(), &other);
            QCOMPARE(sqlite3_exec(other,
                                  "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                                  "INSERT INTO key_bindings VALUES ('held', 'x')",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
        }
        AudioPlayer main(std::make_unique<WavFileOutput>(work.filePath(QStringLiteral("main.wav"))));
        ScriptedDialogs dialogs;
        PracticeLauncher launcher(
            folder.app, dialogs, main, learner,
            std::make_unique<AudioPlayer>(std::make_unique<WavFileOutput>(work.filePath(QStringLiteral("p.wav")))));
        launcher.learnerDb().setBusyTimeout(50);
        if (!locked)
            launcher.learnerDb().setWritableCheck([](const QString &path) { return !path.endsWith(u"learner.db"); });
        launcher.startUp();
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY2(dialogs.messages()[0].contains(told), qPrintable(dialogs.messages()[0]));
        QCOMPARE(launcher.learnerDb().isOpen(), !locked);
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        launcher.open();
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(launcher.learnerDb().isOpen());
        QCOMPARE(launcher.learnerDb().isReadOnly(), !locked);
        QVERIFY(launcher.takes() != nullptr);
    }
};

QTEST_MAIN(TestPracticeLauncher)
#include "tst_practicelauncher.moc"
