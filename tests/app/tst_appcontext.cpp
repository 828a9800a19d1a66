// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/appcontext.h"
#include "app/version.h"
#include "testpaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;

// Checks the window title built from the version constants, the rule that turns a folder into
// AppDir, how names join onto AppDir and LearnerDir, and where the program looks for its data
// folder.
class TestAppContext : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titleFromVersionRecord()
    {
        // The record is the build's version, whatever number it carries.
        const QVersionNumber built = test::builtVersion();
        // Exactly three segments are expected, and each one must match the matching kVersion
        // constant.
        QCOMPARE(built.segmentCount(), 3);
        QCOMPARE(kVersionMajor, built.majorVersion());
        QCOMPARE(kVersionMinor, built.minorVersion());
        QCOMPARE(kVersionRevision, built.microVersion());
        QCOMPARE(appTitle(), test::builtTitle());
        // Only the major and minor numbers appear in the title, followed by a fullwidth
        // hyphen-minus (U+FF0D) and a fixed suffix.
        QCOMPARE(buildAppTitle(12, 7), QStringLiteral("Orvalen 12.7 \uFF0D真人语音"));
    }

    void folderRule_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("expected");
        // A separator is added only when the folder does not already end in one. The two roots
        // show this, since they already end in one and come back unchanged.
        QTest::addRow("windows folder") << "D:\\Trainer" << QChar('\\') << "D:\\Trainer\\";
        QTest::addRow("windows drive root") << "C:\\" << QChar('\\') << "C:\\";
        QTest::addRow("posix folder") << "/opt/orvalen" << QChar('/') << "/opt/orvalen/";
        QTest::addRow("posix root") << "/" << QChar('/') << "/";
        // Non-ASCII letters and spaces pass through untouched; only the trailing separator is
        // added.
        QTest::addRow("chinese and spaces") << "/home/学 生/my app" << QChar('/') << "/home/学 生/my app/";
    }
    void folderRule()
    {
        QFETCH(QString, folder);
        QFETCH(QChar, separator);
        QFETCH(QString, expected);
        QCOMPARE(appDirFromFolder(folder, separator), expected);
    }

    void fixedNamesJoinDirectly()
    {
        AppContext ctx;
        ctx.AppDir = appDirFromFolder(QStringLiteral("/opt/orvalen"), nativeSeparator());
        const QString sep = nativeSeparator();
        // AppDir already ends in a separator, so a plain name is appended with nothing in between.
        QCOMPARE(ctx.file(u"cEnglish.mdb"), ctx.AppDir + "cEnglish.mdb");
        // A '/' inside the given name comes out as the native separator, so callers may write
        // relative paths with '/' on any system.
        QCOMPARE(ctx.file(u"source/900.sec"), ctx.AppDir + "source" + sep + "900.sec");
        // The learner's files follow AppDir until a folder of their own is given.
        QCOMPARE(ctx.learnerFile(u"cEnglish.mdb"), ctx.AppDir + "cEnglish.mdb");
        // Setting LearnerDir moves learnerFile alone; the next check shows that file() still joins
        // onto AppDir.
        ctx.LearnerDir = appDirFromFolder(QStringLiteral("/home/learner/data"), nativeSeparator());
        QCOMPARE(ctx.learnerFile(u"Recorder.wav"), ctx.LearnerDir + "Recorder.wav");
        QCOMPARE(ctx.file(u"help/readme.html"), ctx.AppDir + "help" + sep + "readme.html");
    }

    // Where the program finds its data: beside itself (the build folder, a
    // portable copy) before the installed layout bin/../share/orvalen.
    void programFolder_data()
    {
        // Each listed folder gets an empty cEnglish.mdb. The file is never written to, so only its
        // presence is looked at.
        QTest::addColumn<QStringList>("databases"); // folders under the root holding cEnglish.mdb
        QTest::addColumn<QString>("expected");      // relative to the root
        QTest::addRow("installed") << QStringList{"share/orvalen"} << "share/orvalen";
        QTest::addRow("portable copy") << QStringList{"bin"} << "bin";
        QTest::addRow("beside wins") << QStringList{"bin", "share/orvalen"} << "bin";
        // With no database anywhere, the folder beside the program is chosen.
        QTest::addRow("none: beside, as before") << QStringList{} << "bin";
        // The database sits in a folder other than share/orvalen, so the installed layout does not
        // qualify and the lookup falls back to bin.
        QTest::addRow("data folder without database") << QStringList{"share/elsewhere"} << "bin";
    }
    void programFolder()
    {
        QFETCH(QStringList, databases);
        QFETCH(QString, expected);
        QTemporaryDir root;
        // Both bin and share/orvalen exist in every row, so the rows differ only in which folders
        // hold the database.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("share/orvalen")));
        for (const QString &folder : databases) {
            QVERIFY(QDir(root.path()).mkpath(folder));
            QFile f(root.filePath(folder + QStringLiteral("/cEnglish.mdb")));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The first argument is the program's own folder; the second is the installed data folder
        // relative to it.
        const QString found =
            programFolderFor(root.filePath(QStringLiteral("bin")), QStringLiteral("../share/orvalen"));
        // The result must come in native separators with a trailing separator, the form
        // appDirFromFolder gives.
        QCOMPARE(found, appDirFromFolder(QDir::toNativeSeparators(root.filePath(expected)), nativeSeparator()));
    }
};

QTEST_GUILESS_MAIN(TestAppContext)
#include "tst_appcontext.moc"
