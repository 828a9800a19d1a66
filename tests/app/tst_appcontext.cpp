#include "app/appcontext.h"
#include "app/version.h"
#include "testpaths.h"

#include <QTest>

using namespace orvalen;

class TestAppContext : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titleFromVersionRecord()
    {
        // The record is the build's version, whatever number it carries.
        const QVersionNumber built = test::builtVersion();
        QCOMPARE(built.segmentCount(), 3);
        QCOMPARE(version::major, built.majorVersion());
        QCOMPARE(version::minor, built.minorVersion());
        QCOMPARE(version::revision, built.microVersion());
        QCOMPARE(appTitle(), test::builtTitle());
        QCOMPARE(buildAppTitle(12, 7), QStringLiteral("Orvalen 12.7 \uFF0D真人语音"));
    }

    void folderRule_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("expected");
        QTest::addRow("windows folder") << "D:\\Trainer" << QChar('\\') << "D:\\Trainer\\";
        QTest::addRow("windows drive root") << "C:\\" << QChar('\\') << "C:\\";
        QTest::addRow("posix folder") << "/opt/orvalen" << QChar('/') << "/opt/orvalen/";
        QTest::addRow("posix root") << "/" << QChar('/') << "/";
        QTest::addRow("chinese and spaces") << "/home/学 生/my app" << QChar('/')
                                            << "/home/学 生/my app/";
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
        QCOMPARE(ctx.file(u"cEnglish.mdb"), ctx.AppDir + "cEnglish.mdb");
        QCOMPARE(ctx.file(u"source/900.sec"), ctx.AppDir + "source" + sep + "900.sec");
    }
};

QTEST_GUILESS_MAIN(TestAppContext)
#include "tst_appcontext.moc"
