// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/sqlitewriter.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvalen;

namespace {

// A write of one row into the test table, or of a statement that fails.
SqliteWriter::Write insertRow(int n)
{
    return [n](QSqlDatabase &db, QString *error) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO t (n) VALUES (?)"));
        q.addBindValue(n);
        if (q.exec())
            return true;
        *error = q.lastError().text();
        return false;
    };
}

// Two rows and then a statement that fails: nothing of it may stay.
SqliteWriter::Write halfWrite(int n)
{
    return [n](QSqlDatabase &db, QString *error) {
        QString ignored;
        insertRow(n)(db, &ignored);
        insertRow(n + 1)(db, &ignored);
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)")))
            return true;
        *error = q.lastError().text();
        return false;
    };
}

} // namespace

class TestSqliteWriter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    int m_connections = 0;

    // A connection of the test's own, as another program would hold one.
    QSqlDatabase otherConnection()
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-%1").arg(++m_connections));
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        db.open();
        return db;
    }

    QList<int> rows()
    {
        QSqlDatabase db = otherConnection();
        QSqlQuery q(db);
        QList<int> out;
        q.exec(QStringLiteral("SELECT n FROM t ORDER BY id"));
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }

    static SqliteWriter::Options quick(int attempts)
    {
        SqliteWriter::Options o;
        o.busyTimeoutMs = 20;
        o.attempts = attempts;
        o.retryDelayMs = 10;
        return o;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("w%1.db").arg(m_connections));
        QSqlDatabase db = otherConnection();
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER UNIQUE)")));
    }

    // Each write: "+N" one row N, "xN" two rows from N and a failing statement,
    // "lock" the next writes meet a file another connection holds, "free" it
    // is let go.
    void writesRunInOrderAndFailuresAreToldLate_data()
    {
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QList<int>>("written");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<int>("lockedTold");

        QTest::newRow("in the order posted")
            << QStringList{"+3", "+1", "+2", "+5", "+4"} << QList<int>{3, 1, 2, 5, 4} << QStringList{} << 0;
        QTest::newRow("a failed write is told, the next ones still written")
            << QStringList{"+1", "x10", "+2"} << QList<int>{1, 2} << QStringList{"x10"} << 0;
        QTest::newRow("a broken rule is told as a failure")
            << QStringList{"+1", "+1", "+2"} << QList<int>{1, 2} << QStringList{"+1"} << 0;
        QTest::newRow("a lock held past every try is told as locked")
            << QStringList{"+1", "lock", "+2", "free", "+3"} << QList<int>{1, 3} << QStringList{"+2"} << 1;
    }
    void writesRunInOrderAndFailuresAreToldLate()
    {
        QFETCH(QStringList, writes);
        QFETCH(QList<int>, written);
        QFETCH(QStringList, told);
        QFETCH(int, lockedTold);

        SqliteWriter writer(m_path, quick(2));
        QSignalSpy failed(&writer, &SqliteWriter::failed);
        QSqlDatabase holder = otherConnection();
        for (const QString &w : writes) {
            if (w == QLatin1String("lock")) {
                writer.waitForWrites();
                QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
            } else if (w == QLatin1String("free")) {
                writer.waitForWrites(); // every try of what came before has met the lock
                QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
            } else {
                const int n = w.mid(1).toInt();
                writer.post(w, w.startsWith(u'x') ? halfWrite(n) : insertRow(n));
            }
        }
        writer.waitForWrites();
        QCOMPARE(rows(), written);
        QTRY_COMPARE(failed.size(), told.size()); // told on this thread, once its events run
        int locked = 0;
        for (int i = 0; i < told.size(); ++i) {
            QCOMPARE(failed[i][0].toString(), told[i]);
            QVERIFY(!failed[i][1].toString().isEmpty());
            locked += failed[i][2].value<SqliteTrouble>() == SqliteTrouble::Locked;
        }
        QCOMPARE(locked, lockedTold);
    }

    // The window's thread posts and goes on while another program holds the
    // file: its events run (the waiting is told to it) and the write lands
    // once the lock is let go.
    void aLockedFileDoesNotHoldThePoster()
    {
        SqliteWriter writer(m_path, quick(1000));
        QSignalSpy waiting(&writer, &SqliteWriter::waitingForLock);
        QSignalSpy failed(&writer, &SqliteWriter::failed);
        QSqlDatabase holder = otherConnection();
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
        writer.post(QStringLiteral("mark"), insertRow(7));
        QVERIFY(waiting.wait());
        QCOMPARE(writer.pending(), 1);
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("COMMIT")));
        writer.waitForWrites();
        QCOMPARE(rows(), QList<int>{7});
        QCOMPARE(failed.size(), 0);
    }

    void quittingRunsTheQueuedWrites()
    {
        QSemaphore gate;
        {
            SqliteWriter writer(m_path);
            writer.post(QStringLiteral("gate"), [&gate](QSqlDatabase &db, QString *error) {
                gate.acquire();
                return insertRow(0)(db, error);
            });
            for (int n = 1; n <= 50; ++n)
                writer.post(QStringLiteral("take"), insertRow(n));
            QCOMPARE(writer.pending(), 51); // the gate holds the rest in the queue
            gate.release();
        }
        QList<int> expected;
        for (int n = 0; n <= 50; ++n)
            expected << n;
        QCOMPARE(rows(), expected);
    }

    void theCallerIsToldOnItsContextAndNotOnceItIsGone()
    {
        SqliteWriter writer(m_path, quick(1));
        QSignalSpy failed(&writer, &SqliteWriter::failed);
        QObject context;
        QList<bool> results;
        QStringList errors;
        const auto done = [&](bool ok, const QString &error) {
            QCOMPARE(QThread::currentThread(), thread());
            results << ok;
            errors << error;
        };
        writer.post(QStringLiteral("course"), insertRow(1), &context, done, SqliteWriter::Mode::OwnTransaction);
        writer.post(QStringLiteral("course"), insertRow(1), &context, done);
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(results, (QList<bool>{true, false}));
        QVERIFY(errors[0].isEmpty());
        QVERIFY(!errors[1].isEmpty());

        auto gone = std::make_unique<QObject>();
        bool called = false;
        writer.post(QStringLiteral("course"), insertRow(2), gone.get(), [&](bool, const QString &) { called = true; });
        writer.waitForWrites();
        gone.reset();
        writer.post(QStringLiteral("after"), insertRow(3), &context, done);
        QTRY_COMPARE(results.size(), 3); // told in order: the dropped one came before
        QVERIFY(!called);
        QCOMPARE(failed.size(), 0); // a caller's own write is told to the caller alone
        QCOMPARE(rows(), (QList<int>{1, 2, 3}));
    }
};

QTEST_GUILESS_MAIN(TestSqliteWriter)
#include "tst_sqlitewriter.moc"
