// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Which record of a newer course takes the learner's mark, and which sentence
// a record of a row from before the ids names.
#include "material/coursedb.h"
#include "material/rowkeys.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;

namespace {

// Records written "id:chinese=english" (id 0 and "0:" may be left out).
std::vector<CourseRecord> records(const QStringList &texts)
{
    // The third field grows by 100 for each record (100, 200, ...), and the fourth is left
    // default. Everything after the first '=' goes to english, and without an id part the id is 0.
    std::vector<CourseRecord> out;
    int end = 0;
    for (const QString &t : texts) {
        const bool withId = t.contains(u':');
        const QString body = withId ? t.section(u':', 1) : t;
        out.push_back({body.section(u'=', 0, 0),
                       body.section(u'=', 1),
                       end += 100,
                       {},
                       withId ? t.section(u':', 0, 0).toLongLong() : 0});
    }
    return out;
}

// Builds the earlier edition's marks from the same notation, keeping chinese, english and id.
std::vector<MarkedSentence> marks(const QStringList &texts)
{
    std::vector<MarkedSentence> out;
    for (const CourseRecord &r : records(texts))
        out.push_back({r.chinese, r.english, r.id});
    return out;
}

// Turns carryMarks' flags into 1-based row numbers, so the data rows can name rows as they stand
// in the table.
QList<int> markedRows(const std::vector<bool> &marked)
{
    QList<int> rows;
    for (std::size_t k = 0; k < marked.size(); ++k)
        if (marked[k])
            rows << int(k) + 1;
    return rows;
}

// Any earlier file is removed first, so each call writes a fresh database; here the first argument
// of writeCourseDatabase is an empty QString.
void writeCourses(const QString &path, const Courses &courses)
{
    QFile::remove(path);
    QString error;
    QVERIFY2(writeCourseDatabase(QString(), path, courses, &error), qPrintable(error));
}

// Drops en900's sentence_id column to give a database like one from before the ids. The inner
// block ends db and q before removeDatabase, because removing a connection still in use gives a
// warning.
void dropIds(const QString &path)
{
    const QString name = QStringLiteral("drop-ids");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE en900 DROP COLUMN sentence_id")));
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

// Checks carryMarks, which picks the rows of a newer course that come in marked, and the row-key
// lookup, which maps old row numbers to sentence ids after the database is replaced.
class TestSentenceKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void carryMarks_data()
    {
        QTest::addColumn<QStringList>("marked"); // the earlier edition's marks
        QTest::addColumn<QStringList>("newer");
        QTest::addColumn<QList<int>>("rows"); // rows of `newer` that come in marked

        QTest::addRow("a new row repeats the Chinese of a marked one")
            << QStringList{"你好=Hello"} << QStringList{"你好=Hi there", "你好=Hello", "再见=Bye"} << QList<int>{2};
        QTest::addRow("no English matches: the first only")
            << QStringList{"你好=Hello"} << QStringList{"再见=Bye", "你好=Hi", "你好=Hi there"} << QList<int>{2};
        // Each mark of 对 goes to the row with its own English, so rows 1 and 2 are marked and
        // 对=Correct is not.
        QTest::addRow("two marks of one Chinese text keep their own rows")
            << QStringList{"对=Right", "对=Yes"} << QStringList{"对=Yes", "对=Right", "对=Correct"} << QList<int>{1, 2};
        // Id 7 finds row 2, though its Chinese and English both changed, and row 1, with the same
        // Chinese but id 3, is passed over.
        QTest::addRow("a mended line keeps its mark by its id")
            << QStringList{"7:你好=Hello"} << QStringList{"3:你好=Hi", "7:您好=Hello!"} << QList<int>{2};
        // Id 7 is gone; row 1 has the same words but id 3, so nothing is marked, and a mark that
        // has an id does not fall back to its text.
        QTest::addRow("a deleted line's mark goes to no stranger with its words")
            << QStringList{"7:你好=Hello"} << QStringList{"3:你好=Hello", "8:再见=Bye"} << QList<int>{};
        // The mark has id 0, so it goes by text, and Hello matches row 2, not row 1's Hi.
        QTest::addRow("a mark from before the ids is found by its text")
            << QStringList{"你好=Hello"} << QStringList{"3:你好=Hi", "7:你好=Hello"} << QList<int>{2};
        QTest::addRow("a sentence gone takes no mark")
            << QStringList{"晚安=Good night"} << QStringList{"你好=Hello"} << QList<int>{};
    }

    void carryMarks()
    {
        QFETCH(QStringList, marked);
        QFETCH(QStringList, newer);
        QFETCH(QList<int>, rows);
        QCOMPARE(markedRows(orvalen::carryMarks(marks(marked), records(newer))), rows);
    }

    // Through the writer the upgrade uses: one mark in, one mark out.
    void upgradeMarksOneRowOfARepeatedText()
    {
        QTemporaryDir tmp;
        const QString earlier = tmp.filePath(QStringLiteral("earlier.mdb"));
        // The earlier file is written, its ids are dropped, and row 1 (你好=Hello) is marked through
        // a connection of its own.
        writeCourses(earlier, {{QStringLiteral("900"), records({"你好=Hello", "再见=Bye"})}});
        dropIds(earlier);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mark"));
            db.setDatabaseName(earlier);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE en900 SET isreaded = 1 WHERE rowid = 1")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("mark"));
        const QString merged = tmp.filePath(QStringLiteral("merged.mdb"));
        QString error;
        // The newer edition has three 你好 rows, and only row 2 matches the English, so exactly one
        // row comes in marked, though the earlier mark has no id.
        QVERIFY2(writeCourseDatabase(earlier, merged, QStringLiteral("900"),
                                     records({"1:你好=Hi", "2:你好=Hello", "3:再见=Bye", "4:你好=Hello, you"}), &error),
                 qPrintable(error));
        const std::optional<Courses> courses = readCourses(merged, &error);
        QVERIFY2(courses, qPrintable(error));
        QList<int> rows;
        for (std::size_t k = 0; k < courses->at(QStringLiteral("900")).size(); ++k)
            if (courses->at(QStringLiteral("900"))[k].marked)
                rows << int(k) + 1;
        QCOMPARE(rows, QList<int>{2});
    }

    void rowsFromBeforeTheIdsFindTheirSentences()
    {
        QTemporaryDir tmp;
        const QString database = tmp.filePath(QStringLiteral("cEnglish.mdb"));
        // The earlier edition: rows 1-3, row 2 and 365's row 1 marked.
        writeCourses(database, {{QStringLiteral("900"), records({"A=a", "B=b", "C=c"})},
                                {QStringLiteral("365"), records({"D=d"})}});
        dropIds(database);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mark"));
            db.setDatabaseName(database);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE en900 SET isreaded = 1 WHERE rowid = 2")));
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE en365 SET isreaded = 1")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("mark"));

        // Not yet replaced: the rows stand in for the ids.
        const RowKeyLookup before = rowKeysOf(database);
        // The database itself has no ids yet, so row 2 maps to keyOfRowWithoutId(2).
        QCOMPARE(before(QStringLiteral("900"), 2),
                 std::optional<SentenceKey>(SentenceKey{QStringLiteral("900"), keyOfRowWithoutId(2)}));

        QString error;
        // keepEditionBeforeIds must leave a file at editionBeforeIdsPath before the new edition
        // replaces the database.
        QVERIFY2(keepEditionBeforeIds(database, &error), qPrintable(error));
        QVERIFY(QFile::exists(editionBeforeIdsPath(database)));
        // The new edition gives A the id 10 and C the id 30, adds E with id 40, and drops B.
        writeCourses(database, {{QStringLiteral("900"), records({"30:C=c", "10:A=a", "40:E=e"})},
                                {QStringLiteral("365"), records({"5:D=d"})}});
        // Kept once: a database with ids is never taken for the earlier edition.
        const QByteArray kept = [&] {
            QFile f(editionBeforeIdsPath(database));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // A second call, with the database now holding ids, must leave the kept file's bytes as
        // they were.
        QVERIFY2(keepEditionBeforeIds(database, &error), qPrintable(error));
        QFile f(editionBeforeIdsPath(database));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), kept);

        const RowKeyLookup keys = rowKeysOf(database);
        const auto key = [](const char *course, qint64 id) {
            return std::optional<SentenceKey>(SentenceKey{QString::fromLatin1(course), id});
        };
        // Old rows map to the ids their sentences have in the new edition: row 1 (A) gives 10, row
        // 3 (C) gives 30, and id 0 means no sentence.
        QCOMPARE(keys(QStringLiteral("900"), 1), key("900", 10));
        QCOMPARE(keys(QStringLiteral("900"), 3), key("900", 30));
        QCOMPARE(keys(QStringLiteral("900"), 2), key("900", 0));      // B is gone
        QCOMPARE(keys(QStringLiteral("900"), 4), key("900", 0));      // there was no row 4
        // The old notebook was D (365, marked) and then B (900 row 2), so notebook row 1 gives 365
        // id 5, and row 2 gives 900 id 0 because B is gone.
        QCOMPARE(keys(QStringLiteral("notebook"), 1), key("365", 5)); // 每日一句's marks first
        QCOMPARE(keys(QStringLiteral("notebook"), 2), key("900", 0));
    }

    // A file of 4096 'x' bytes is no database, so the lookup gives no value at all, not a key with
    // id 0.
    void unreadableDatabaseTellsNothing()
    {
        QTemporaryDir tmp;
        const QString database = tmp.filePath(QStringLiteral("cEnglish.mdb"));
        QFile f(database);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY(!rowKeysOf(database)(QStringLiteral("900"), 1));
    }
};

QTEST_GUILESS_MAIN(TestSentenceKeys)
#include "tst_sentencekeys.moc"
