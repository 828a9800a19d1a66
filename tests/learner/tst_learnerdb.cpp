// Opening the learner database: created, migrated, a damaged file set aside
// under a dated name, a newer one left alone.
#include "learner/learnerdb.h"
#include "learner/learnermigrations.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList tables(const LearnerDb &db)
{
    QStringList names;
    QSqlQuery q(db.database());
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// A sound database whose pages are then overwritten in the middle.
QByteArray damagedDatabase(const QString &scratch)
{
    {
        LearnerDb db(scratch);
        db.open();
        QSqlQuery q(db.database());
        q.exec(QStringLiteral("CREATE TABLE filler (t TEXT)"));
        db.database().transaction();
        for (int i = 0; i < 400; ++i)
            q.exec(QStringLiteral("INSERT INTO filler VALUES ('%1')").arg(QString(200, QChar(u'a' + i % 26))));
        db.database().commit();
    }
    QByteArray bytes = readAll(QDir(scratch).filePath(QStringLiteral("learner.db")));
    for (int i = 4096; i < bytes.size() - 4096; i += 4096)
        std::fill(bytes.begin() + i, bytes.begin() + i + 64, char(0x5a));
    return bytes;
}

} // namespace

class TestLearnerDb : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createsAndReopens()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("deep/已有 folder"));
        {
            LearnerDb db(folder);
            const LearnerDbStatus s = db.open();
            QCOMPARE(s.state, LearnerDbStatus::State::Created);
            QVERIFY(s.message.isEmpty());
            QCOMPARE(db.schemaVersion(), latestLearnerVersion());
            for (const char *t : {"recipes", "recipe_steps", "key_bindings", "material_settings", "practice_log"})
                QVERIFY2(tables(db).contains(QLatin1String(t)), t);
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO key_bindings VALUES ('play', 'Space')")));
        }
        LearnerDb again(folder);
        QCOMPARE(again.open().state, LearnerDbStatus::State::Opened);
        QSqlQuery q(again.database());
        QVERIFY(q.exec(QStringLiteral("SELECT keys FROM key_bindings")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Space"));
    }

    void migratesAnOlderFile()
    {
        QTemporaryDir dir;
        {
            // A file from before any migration: version 0 with a table of its own.
            LearnerDb db(dir.path());
            db.open();
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral("DROP TABLE recipe_steps")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE recipes")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE key_bindings")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE material_settings")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE practice_log")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE preferences")));
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 0")));
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE kept (x)")));
        }
        LearnerDb db(dir.path());
        QCOMPARE(db.open().state, LearnerDbStatus::State::Opened);
        QCOMPARE(db.schemaVersion(), latestLearnerVersion());
        QVERIFY(tables(db).contains(QStringLiteral("kept")));
        QVERIFY(tables(db).contains(QStringLiteral("practice_log")));
    }

    void setsDamagedFileAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a database") << QByteArray("這不是資料庫 — just some text that is long enough to look like a file\n").repeated(40);
        QTemporaryDir scratch;
        QTest::newRow("damaged pages") << damagedDatabase(scratch.path());
    }
    void setsDamagedFileAside()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("learner.db"));
        writeAll(file, bytes);

        LearnerDb db(dir.path());
        const LearnerDbStatus s = db.open();
        QCOMPARE(s.state, LearnerDbStatus::State::Recreated);
        QVERIFY(db.isOpen());
        QCOMPARE(db.schemaVersion(), latestLearnerVersion());
        QVERIFY(QRegularExpression(QStringLiteral("learner\\.db\\.damaged-\\d{8}-\\d{4}$")).match(s.setAside).hasMatch());
        QCOMPARE(readAll(s.setAside), bytes);
        QVERIFY(s.message.contains(QDir::toNativeSeparators(s.setAside)));
    }

    void twoDamagedFilesInAMinuteKeepBoth()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("learner.db"));
        QStringList asides;
        for (int i = 0; i < 2; ++i) {
            writeAll(file, QByteArray("garbage ").repeated(100 + i));
            LearnerDb db(dir.path());
            asides << db.open().setAside;
        }
        QVERIFY(asides[0] != asides[1]);
        QVERIFY(QFile::exists(asides[0]) && QFile::exists(asides[1]));
    }

    void leavesANewerFileAlone()
    {
        QTemporaryDir dir;
        {
            LearnerDb db(dir.path());
            db.open();
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(latestLearnerVersion() + 1)));
        }
        const QString file = dir.filePath(QStringLiteral("learner.db"));
        const QByteArray before = readAll(file);
        LearnerDb db(dir.path());
        const LearnerDbStatus s = db.open();
        QCOMPARE(s.state, LearnerDbStatus::State::TooNew);
        QVERIFY(!s.usable());
        QVERIFY(!db.isOpen());
        QVERIFY(!s.message.isEmpty());
        QCOMPARE(readAll(file), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("learner.db")});
    }

    void migrationsAreNumberedWithoutHoles()
    {
        int expected = 1;
        for (const LearnerMigration &m : learnerMigrations())
            QCOMPARE(m.version, expected++);
    }

    void splitsStatements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("two") << "CREATE TABLE a (x);\n CREATE TABLE b (y);" << QStringList{"CREATE TABLE a (x)", "CREATE TABLE b (y)"};
        QTest::newRow("quoted ;") << "INSERT INTO a VALUES ('x;y'); SELECT \"a;b\"" << QStringList{"INSERT INTO a VALUES ('x;y')", "SELECT \"a;b\""};
        QTest::newRow("empty ones") << ";; ;\n" << QStringList{};
    }
    void splitsStatements()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, statements);
        QCOMPARE(splitSqlStatements(sql), statements);
    }
};

QTEST_GUILESS_MAIN(TestLearnerDb)
#include "tst_learnerdb.moc"
