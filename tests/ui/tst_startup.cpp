// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/singleinstance.h"
#include "main/practicelauncher.h"
#include "main/startup.h"
#include "main/trainer.h"
#include "player/engine/audioplayer.h"
#include "recorder/mcidevice.h"
#include "scripteddialogs.h"
#include "ui/frmtrue.h"
#include "ui/qtdialogs.h"
#include "testpaths.h"
#include "uifixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/resource.h>
#endif

using namespace orvalen;
using namespace orvalen::test;

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The recorder looks for left-over takes in the per-user data folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The program's questions speak of 是 and 否 ("选“否”将放弃这段录音"): the
    // toolkit's buttons must carry those words, not "Yes" and "No".
    void toolkitButtonsSpeakChinese()
    {
        prepareApplication();
        QMessageBox box(QMessageBox::Question, QStringLiteral("Orvalen"), QStringLiteral("是否接上一次播放？"),
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
        QMessageBox ok(QMessageBox::NoIcon, QStringLiteral("Orvalen"), QStringLiteral("请选择播放的内容！"),
                       QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(ok.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(ok.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    }

#ifdef Q_OS_UNIX
    // A write past a file-size limit (ulimit -f) fails; it does not end the program.
    void writePastFileSizeLimitFails()
    {
        prepareApplication();
        QTemporaryDir dir;
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit limited = before;
        limited.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QFile f(dir.filePath("take.raw"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const qint64 written = f.write(QByteArray(256 * 1024, '\x11'));
        const int error = errno;
        setrlimit(RLIMIT_FSIZE, &before);
        QVERIFY(written < 256 * 1024); // short, or -1 with EFBIG
        if (written < 0)
            QCOMPARE(error, EFBIG);
    }
#endif

    // A box shown while the program starts (here: a left recording whose
    // record was lost) belongs to the main window like every later one.
    void startUpBoxesBelongToTheMainWindow()
    {
        const QDir recovery(MciDevice::defaultRecoveryFolder());
        const QString left = QStringLiteral("take-20260101-080000-000-77");
        QVERIFY(recovery.mkpath(left));
        {
            QFile take(recovery.filePath(left + "/part-1.raw"));
            QVERIFY(take.open(QIODevice::WriteOnly));
            take.write(QByteArray(3200, '\x11'));
        }
        QTemporaryDir dir;
        SingleInstance instance("orvalen", dir.path());
        AppContext app;
        QtDialogs dialogs;
        QList<QWidget *> owners;
        QTimer answer; // every box that comes up, answered in its own loop
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                owners << box->parentWidget();
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        answer.start();
        const auto trainer = Main(app, dialogs, instance, SettingsStore::atFile(dir.filePath("s.ini"), "orvalen"));
        answer.stop();
        QVERIFY(trainer);
        QDir(recovery.filePath("unrecovered-" + left)).removeRecursively();
        QCOMPARE(owners.size(), trainer->audioPlayer().usesSilentClock() ? 2 : 1);
        for (QWidget *owner : owners)
            QCOMPARE(owner, static_cast<QWidget *>(&trainer->window()));
    }

    void secondCopyIsRefusedWithoutTouchingSettings()
    {
        QTemporaryDir dir;
        SingleInstance running("orvalen", dir.path());
        QVERIFY(running.acquire());

        const QString ini = dir.filePath("settings.ini");
        SingleInstance second("orvalen", dir.path());
        AppContext app;
        ScriptedDialogs dialogs;
        const auto window = Main(app, dialogs, second, SettingsStore::atFile(ini, "orvalen"));

        QVERIFY(!window);
        QCOMPARE(dialogs.calls.size(), 1);
        const ScriptedDialogs::Call &box = dialogs.calls[0];
        QCOMPARE(box.text, QStringLiteral("本程序已经启动！"));
        QCOMPARE(box.caption, QString()); // the title is not built yet
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QCOMPARE(box.icon, MsgIcon::None);
        QVERIFY(!QFile::exists(ini));
        QVERIFY(app.AppTitle.isEmpty());
    }

    void startShowsTheLoadedWindowCentred()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("settings.ini");
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Main]\nAudioFile=1\nCurRecord=12\nendRec(0)=3\nendRec(1)=4\nendRec(2)=5\n");
        }
        SingleInstance instance("orvalen", dir.path());
        AppContext app;
        ScriptedDialogs dialogs;
        const auto trainer = Main(app, dialogs, instance, SettingsStore::atFile(ini, "orvalen"));

        QVERIFY(trainer);
        frmTrue *window = &trainer->window();
        // What the first picture does not need waits for it: the learner
        // database is opened once the window has been painted (well before
        // the step's fallback of a second).
        QVERIFY(!trainer->practice().learnerDb().isOpen());
        // Only a machine without sound output has something to tell, once
        // the window is up.
        QTRY_VERIFY_WITH_TIMEOUT(trainer->practice().learnerDb().isOpen(), 10000);
        QTRY_COMPARE(dialogs.calls.size(), trainer->audioPlayer().usesSilentClock() ? 1 : 0);
        QCOMPARE(app.AppTitle, builtTitle());
        QCOMPARE(app.AppDir, appDirOfExecutable());
        QVERIFY(window->isLoaded());
        QVERIFY(window->isVisible());
        QCOMPARE(window->ui.Label3->text(), app.AppTitle);
        QCOMPARE(window->loadedSettings(), (SavedSettings{1, 12, {3, 4, 5}}));
        const QPoint centre = window->screen()->availableGeometry().center();
        QVERIFY(qAbs(window->frameGeometry().center().x() - centre.x()) <= 1);
        QVERIFY(qAbs(window->frameGeometry().center().y() - centre.y()) <= 1);

        // The lock is held for the program's lifetime.
        SingleInstance another("orvalen", dir.path());
        QVERIFY(!another.acquire());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
