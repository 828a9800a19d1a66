// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "material/materialdb.h"
#include "material/sentencelist.h"

#include "materialfixture.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include <future>
#include <thread>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// The failure message text, kept as one constant; every failed mark is compared with it exactly,
// in markFailsWithTheMessage and in readOnlyFileLoadsButCannotBeMarked.
const QString kFailed = QStringLiteral("由于出错没有成功！");

// Three records for en365, each given as chinese, english, sndbegin and isreaded; only the third
// is marked, so the mark tests can see a flag being set, cleared or left alone.
Records course365()
{
    return {{"你好", "Hello", 100, 0}, {"谢谢", "Thank you", 200, 0}, {"再见", "Goodbye", 300, 1}};
}

// Two unmarked records for en900; they form the other table, whose contents a mark on en365 must
// leave unchanged.
Records course900()
{
    return {{"早上好", "Good morning", 150, 0}, {"晚安", "Good night", 250, 0}};
}

// Builds a list row by hand, setting only number, chinese and code, so MarkNotebook can run
// without a load; the number is always "1", and the tests rely on code and chinese to pick the
// record.
SentenceRow rowOf(const QString &code, const QString &chinese)
{
    SentenceRow r;
    r.number = QStringLiteral("1");
    r.chinese = chinese;
    r.code = code;
    return r;
}

// The cursor's records as "chinese|sndbegin" in the order it gives them.
QStringList readAll(MaterialCursor *c)
{
    QStringList out;
    // MoveFirst restarts the cursor on every call, so readAll can run twice on one cursor and give
    // the same list; the loop stops as soon as atEnd is true.
    for (c->MoveFirst(); !c->atEnd(); c->MoveNext())
        out << c->field("chinese").toString() + QLatin1Char('|') + c->field("sndbegin").toString();
    return out;
}

} // namespace

// Apart from the _data slots and fieldConversions, each slot builds a fresh MaterialFolder, a
// ScriptedDialogs that records message boxes instead of showing them, and a MaterialDb over both.
// It then checks what the cursor gives, what the file holds and which dialogs were asked for.
class TestMaterialDb : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A removed connection with a live query, or any other driver complaint,
    // shows up as a warning: none is allowed.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Each row gives one stored value and what readPosition and readFlag should make of it, where
    // a null expected value means no result. A position must be a whole number within int32, so
    // 2147483648 and -2147483649 give none, yet the flag reader takes both as true because any
    // nonzero integer counts. Text is trimmed before parsing, so " 42 " gives 42. A real counts
    // only when it is whole: 300.0 gives 300, and 12.5 gives nothing for both readers.
    void fieldConversions_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("position"); // null: unreadable
        QTest::addColumn<QVariant>("flag");

        QTest::newRow("integer") << QVariant(qlonglong(1234)) << QVariant(1234) << QVariant(true);
        QTest::newRow("zero") << QVariant(qlonglong(0)) << QVariant(0) << QVariant(false);
        QTest::newRow("negative") << QVariant(qlonglong(-1)) << QVariant(-1) << QVariant(true);
        QTest::newRow("int32 max") << QVariant(qlonglong(2147483647)) << QVariant(2147483647) << QVariant(true);
        QTest::newRow("past int32") << QVariant(qlonglong(2147483648LL)) << QVariant() << QVariant(true);
        QTest::newRow("below int32") << QVariant(qlonglong(-2147483649LL)) << QVariant() << QVariant(true);
        QTest::newRow("null") << QVariant() << QVariant() << QVariant();
        QTest::newRow("text") << QVariant(QStringLiteral("x")) << QVariant() << QVariant();
        QTest::newRow("empty text") << QVariant(QString()) << QVariant() << QVariant();
        QTest::newRow("digits as text") << QVariant(QStringLiteral(" 42 ")) << QVariant(42) << QVariant(true);
        QTest::newRow("whole real") << QVariant(300.0) << QVariant(300) << QVariant(true);
        QTest::newRow("fraction") << QVariant(12.5) << QVariant() << QVariant();
        QTest::newRow("blob") << QVariant(QByteArray("\x01", 1)) << QVariant() << QVariant();
    }

    // has_value is compared first, so a reader that gives a value where none is expected fails
    // before any value is compared.
    void fieldConversions()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, position);
        QFETCH(QVariant, flag);
        const std::optional<std::int32_t> p = readPosition(value);
        QCOMPARE(p.has_value(), !position.isNull());
        if (p)
            QCOMPARE(*p, position.toInt());
        const std::optional<bool> f = readFlag(value);
        QCOMPARE(f.has_value(), !flag.isNull());
        if (f)
            QCOMPARE(*f, flag.toBool());
    }

    // Natural order is storage (rowid) order, not the order of the index.
    void cursorGivesNaturalOrder()
    {
        // The records go in out of sndbegin order (丙 30 before 甲 10), so a cursor that sorted by
        // sndbegin or by text would put 甲 first and fail.
        MaterialFolder folder;
        folder.addTable("900", {{"丙", "C", 30, 0}, {"甲", "A", 10, 0}, {"乙", "B", 20, 0}});
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        db.OpenMaterialTable("900");
        QVERIFY(db.cursor());
        QCOMPARE(readAll(db.cursor()), (QStringList{"丙|30", "甲|10", "乙|20"}));
        // Moving to the first record again starts over.
        QCOMPARE(readAll(db.cursor()), (QStringList{"丙|30", "甲|10", "乙|20"}));
        // A field name the table lacks gives an invalid QVariant, not an error.
        QVERIFY(!db.cursor()->field("no such field").isValid());
        // After Close, the same cursor object is still handed out: it reports atEnd, and MoveFirst
        // returns false.
        db.cursor()->Close();
        QVERIFY(db.cursor()->atEnd());
        QVERIFY(!db.cursor()->MoveFirst());
    }

    // An existing but empty table still gives a cursor; MoveFirst on it returns false and atEnd is
    // true at once, so no read loop runs.
    void cursorOnEmptyTableEndsAtOnce()
    {
        MaterialFolder folder;
        folder.addTable("365", {});
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        db.OpenMaterialTable("365");
        QVERIFY(db.cursor());
        QVERIFY(!db.cursor()->MoveFirst());
        QVERIFY(db.cursor()->atEnd());
    }

    // When the database file does not exist, opening gives no cursor and leaves no file behind, so
    // opening a course before the material is installed changes nothing on disk.
    void openingNeverCreatesTheFile()
    {
        MaterialFolder folder;
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        db.OpenMaterialTable("365");
        QVERIFY(!db.cursor());
        QVERIFY(!QFile::exists(folder.dbPath()));
        QVERIFY(dialogs.calls.isEmpty()); // opening reports nothing
    }

    // Only the two known codes name a table, even where the file holds a
    // table of the name an unknown code would give.
    void onlyKnownCodesOpenATable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("opens");
        QTest::newRow("365") << "365" << true;
        QTest::newRow("900") << "900" << true;
        // The test slot writes en366 into the file, so this row shows that the code is checked
        // against the two known values, not against the tables the file happens to hold. The rows
        // after it are near misses of "365": empty, too short, a trailing blank, the table name
        // itself, SQL text after the code, and full-width digits.
        QTest::newRow("366 (table exists)") << "366" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("short") << "36" << false;
        QTest::newRow("trailing blank") << "365 " << false;
        QTest::newRow("table name") << "en365" << false;
        QTest::newRow("injection") << "365 ; DROP TABLE en900; --" << false;
        QTest::newRow("full-width digits") << "３６５" << false;
    }

    void onlyKnownCodesOpenATable()
    {
        QFETCH(QString, code);
        QFETCH(bool, opens);
        MaterialFolder folder;
        folder.addTable("365", course365());
        folder.addTable("900", course900());
        // The table is added under the full name en366, which neither known code maps to.
        folder.addTableNamed("en366", course365(), true);
        // The bytes are taken before opening, so the comparison at the end shows that no code, the
        // SQL text included, changes the file.
        const QByteArray before = folder.bytes();
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        db.OpenMaterialTable(code);
        QCOMPARE(db.cursor() != nullptr, opens);
        db.OpenMaterialTable("365"); // releases the cursor before the file is compared
        QCOMPARE(folder.bytes(), before);
    }

    void unusableFileGivesNoCursor_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray random(8192, '\0');
        // A fixed seed gives the same random bytes on every run, so a failure can be repeated.
        QRandomGenerator gen(7);
        for (char &c : random)
            c = char(gen.bounded(256));
        // A file of another database engine: its own header, then zero pages.
        QByteArray foreign = QByteArray::fromHex("00010000") + "Standard DB file" + QByteArray(4076, '\0');
        QTest::newRow("random bytes") << random;
        QTest::newRow("another database format") << foreign;
        // An empty file holds no tables, so there is no en365 to open.
        QTest::newRow("empty file (no tables)") << QByteArray();
        QTest::newRow("text file") << QByteArray("chinese\tenglish\n你好\tHello\n");
    }

    // Besides giving no cursor, the file must stay byte for byte the same and no dialog may
    // appear: a bad file is neither rewritten nor reported while opening.
    void unusableFileGivesNoCursor()
    {
        QFETCH(QByteArray, content);
        MaterialFolder folder;
        folder.writeBytes(content);
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        db.OpenMaterialTable("365");
        QVERIFY(!db.cursor());
        QCOMPARE(folder.bytes(), content);
        QVERIFY(dialogs.calls.isEmpty());
    }

    // Every opening reads the file as it is now, and replacing an opening
    // whose cursor is still reading leaves no connection behind.
    void everyOpeningOpensAnew()
    {
        MaterialFolder folder;
        folder.addTable("365", course365());
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        db.OpenMaterialTable("365");
        QVERIFY(db.cursor()->MoveFirst()); // statement active, read lock held

        // This opening happens while the first cursor is still mid-read; the new cursor must still
        // start at the first record.
        db.OpenMaterialTable("365");
        QVERIFY(db.cursor()->MoveFirst());
        QCOMPARE(db.cursor()->field("chinese").toString(), QStringLiteral("你好"));

        db.OpenMaterialTable("900"); // no such table: the old opening is gone anyway
        QVERIFY(!db.cursor());
        QVERIFY(QFile::remove(folder.dbPath())); // nothing holds the file any more
        // The file is rebuilt with one new record, so the next opening can only give 新的|5 if it
        // reads the file again.
        folder.addTable("365", {{"新的", "New", 5, 0}});
        db.OpenMaterialTable("365");
        QCOMPARE(readAll(db.cursor()), QStringList{"新的|5"});
        // After three openings, one of them failed, only one connection name may remain, so
        // replaced openings do not pile up.
        QVERIFY(QSqlDatabase::connectionNames().size() == 1);
    }

    // Rows are 1-based list rows: row 2 is 谢谢, and row 3 is 再见, the only record course365 marks.
    // Marking a marked record, or unmarking an unmarked one, must still succeed and leave that
    // flag as it was.
    void markStoresTheFlag_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QStringList>("after");
        const QString a = "你好|Hello|100|", b = "谢谢|Thank you|200|", c = "再见|Goodbye|300|";
        QTest::newRow("mark") << 2 << true << QStringList{a + "0", b + "1", c + "1"};
        QTest::newRow("mark a marked one") << 3 << true << QStringList{a + "0", b + "0", c + "1"};
        QTest::newRow("unmark") << 3 << false << QStringList{a + "0", b + "0", c + "0"};
        QTest::newRow("unmark an unmarked one") << 1 << false << QStringList{a + "0", b + "0", c + "1"};
    }

    void markStoresTheFlag()
    {
        QFETCH(int, row);
        QFETCH(bool, flag);
        QFETCH(QStringList, after);
        MaterialFolder folder;
        folder.addTable("365", course365());
        folder.addTable("900", course900());
        // en900 is dumped before the mark, so the last check proves that only en365 changed.
        const QStringList other = folder.dump("en900");
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        SentenceList list;
        // The normal form loads every record in table order, so list row k is en365's k-th record.
        LoadMaterialList(db, list, "365", false);
        QVERIFY(db.MarkNotebook(list, row, flag));
        QVERIFY(dialogs.calls.isEmpty());
        QCOMPARE(folder.dump("en365"), after);
        QCOMPARE(folder.dump("en900"), other);
    }

    // Equal Chinese texts: the first in the index's order, the lowest rowid,
    // whichever of the rows is marked.
    void markTakesTheFirstOfEqualTexts()
    {
        MaterialFolder folder;
        folder.addTable(
            "900",
            {{"好的", "OK", 10, 0}, {"是的", "Yes", 20, 0}, {"好的", "All right", 30, 0}, {"好的", "Fine", 40, 0}});
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        SentenceList list;
        // The hand-made row carries only the text 好的, which records 1, 3 and 4 share, so the
        // record that changes shows how equal texts are resolved.
        list.append(rowOf("900", "好的"));
        QVERIFY(db.MarkNotebook(list, 1, true));
        QCOMPARE(folder.column("en900", "isreaded"), (QVariantList{1, 0, 0, 0}));
        // Unmarking goes to the same record even when a later one is marked.
        Connection(folder.dbPath()).exec("UPDATE en900 SET isreaded = 1 WHERE rowid = 4");
        // The expected 0,0,0,1 shows rowid 1 cleared and the flag set from outside on rowid 4 left
        // untouched.
        QVERIFY(db.MarkNotebook(list, 1, false));
        QCOMPARE(folder.column("en900", "isreaded"), (QVariantList{0, 0, 0, 1}));
    }

    // The same sentence in both materials: a notebook row changes its own
    // table only.
    void notebookRowChangesItsOwnTable()
    {
        MaterialFolder folder;
        folder.addTable("365", {{"同一句", "Same", 10, 1}, {"别的", "Other", 20, 1}});
        folder.addTable("900", {{"开始", "Start", 5, 0}, {"同一句", "Same", 15, 1}});
        SentenceList list;
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        // NotebookMode is set, and both tables load in notebook form, so the list holds only
        // marked records: 同一句 and 别的 from 365, then 同一句 from 900 as row 3.
        list.NotebookMode = true;
        LoadMaterialList(db, list, "365", true);
        LoadMaterialList(db, list, "900", true);
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.row(3)->code, QStringLiteral("900"));
        // Row 3's code is 900, so only en900's 同一句 is cleared, even though en365 holds the same
        // text still marked.
        QVERIFY(db.MarkNotebook(list, 3, false));
        QCOMPARE(folder.column("en900", "isreaded"), (QVariantList{0, 0}));
        QCOMPARE(folder.column("en365", "isreaded"), (QVariantList{1, 1}));
        QCOMPARE(list.count(), 3); // the list is not touched
        QVERIFY(dialogs.calls.isEmpty());
    }

    void markFailsWithTheMessage_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("row");
        // Each setup is a way the mark must fail; all of them use row 1, except the two rows 0 and
        // 3, which fall outside a list of two.
        for (const char *setup : {"empty list", "no file", "no table", "no index", "no record", "unknown code",
                                  "locked by a writer", "held by a reader", "random bytes", "empty file"})
            QTest::newRow(setup) << QString::fromLatin1(setup) << 1;
        QTest::newRow("row 0") << "row past the list" << 0;
        QTest::newRow("row past the end") << "row past the list" << 3;
    }

    void markFailsWithTheMessage()
    {
        QFETCH(QString, setup);
        QFETCH(int, row);
        MaterialFolder folder;
        SentenceList list;
        // Every setup but "empty list" gets a 365 row for 谢谢, or, in the "no record" case, for
        // 不存在, a text course365 lacks.
        if (setup != "empty list")
            list.append(rowOf("365", setup == "no record" ? "不存在" : "谢谢"));
        if (setup == "row past the list")
            list.append(rowOf("365", "你好"));
        // The unknown-code row is appended second and markRow picks it, so the failure comes from
        // the code 366 and not from the text, which en366 does hold.
        if (setup == "unknown code")
            list.append(rowOf("366", "谢谢"));

        if (setup == "no table") {
            folder.addTable("900", course900());
        } else if (setup == "no index") {
            folder.addTableNamed("en365", course365(), false);
        } else if (setup == "random bytes") {
            QByteArray junk(4096, '\0');
            QRandomGenerator gen(11);
            for (char &c : junk)
                c = char(gen.bounded(256));
            folder.writeBytes(junk);
        } else if (setup == "empty file") {
            folder.writeBytes({});
        } else if (setup != "no file") {
            folder.addTable("365", course365());
            folder.addTableNamed("en366", course365(), true);
        }
        const int markRow = setup == "unknown code" ? 2 : row;
        // Whether the file existed, and its bytes, are taken before the mark, so the checks at the
        // end show that a failed mark creates nothing and changes nothing.
        const bool fileExisted = QFile::exists(folder.dbPath());
        const QByteArray before = folder.bytes();

        // Another connection holds the file: a writer's exclusive lock (even
        // reading waits), or a reader's shared lock (the commit waits).
        std::optional<Connection> other;
        std::optional<QSqlQuery> reading;
        if (setup == "locked by a writer") {
            // The writer opens an exclusive transaction and changes every english field, so even
            // reading must wait; the change is rolled back later, so the bytes match afterwards.
            other.emplace(folder.dbPath());
            QVERIFY(other->exec("BEGIN EXCLUSIVE"));
            QVERIFY(other->exec("UPDATE en365 SET english = 'changed'"));
        } else if (setup == "held by a reader") {
            other.emplace(folder.dbPath());
            // A forward-only query stepped to its first row keeps the reader's statement open, and
            // with it the shared lock, while MarkNotebook tries to commit.
            reading.emplace(other->db());
            reading->setForwardOnly(true);
            QVERIFY(reading->exec("SELECT * FROM en365"));
            QVERIFY(reading->next());
        }

        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        // A 50 ms busy timeout makes the lock cases fail quickly, instead of waiting the 2000 ms
        // default that briefLockIsWaitedFor checks.
        db.setBusyTimeoutMs(50);
        QVERIFY(!db.MarkNotebook(list, markRow, true));

        // Whatever the cause, each failure must give exactly one dialog; none, or a second report,
        // fails here.
        QCOMPARE(dialogs.calls.size(), 1);
        const ScriptedDialogs::Call &call = dialogs.calls.first();
        QCOMPARE(call.text, kFailed);
        QCOMPARE(call.caption, folder.app.AppTitle);
        QCOMPARE(call.icon, MsgIcon::Critical);
        QCOMPARE(call.buttons, MsgButtons::Ok);

        // The reader's query is finished before its connection goes, because removing a connection
        // with an active query gives a warning, and init turns warnings into failures.
        if (reading) {
            reading->finish();
            reading.reset();
        }
        if (other) {
            other->exec("ROLLBACK");
            other.reset();
        }
        QCOMPARE(QFile::exists(folder.dbPath()), fileExisted);
        QCOMPARE(folder.bytes(), before);
        // In the two lock cases, the flags must be course365's own 0,0,1 once the other connection
        // lets go, so the failed mark wrote nothing afterwards.
        if (setup == "held by a reader" || setup == "locked by a writer")
            QCOMPARE(folder.column("en365", "isreaded"), (QVariantList{0, 0, 1}));
    }

    // A file the learner may read but not write: the list loads, the mark
    // fails with the message.
    void readOnlyFileLoadsButCannotBeMarked()
    {
        MaterialFolder folder;
        folder.addTable("365", course365());
        const QByteArray before = folder.bytes();
        // Some systems let the current user write to the file regardless, so the test is skipped
        // there instead of failed.
        if (!folder.makeReadOnly())
            QSKIP("this system cannot make a file read-only for the current user");
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        SentenceList list;
        // Loading must still work on a file that cannot be written.
        LoadMaterialList(db, list, "365", false);
        QCOMPARE(list.count(), 3);
        QVERIFY(!db.MarkNotebook(list, 1, true));
        // Only one message may appear, and it must be the failure text.
        QCOMPARE(dialogs.messages(), QStringList{kFailed});
        QCOMPARE(folder.bytes(), before);
    }

    // A lock that another program gives up within the busy timeout is waited
    // for, and the mark then succeeds.
    void briefLockIsWaitedFor()
    {
        MaterialFolder folder;
        folder.addTable("365", course365());
        const QString path = folder.dbPath();
        std::promise<void> locked;
        std::future<void> isLocked = locked.get_future();
        // The holder thread keeps an exclusive lock, with an uncommitted change, for 300 ms, well
        // inside the 2000 ms busy timeout, and then rolls back.
        std::thread holder([&] {
            Connection c(path);
            c.exec("BEGIN EXCLUSIVE");
            c.exec("UPDATE en365 SET english = 'held'");
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c.exec("ROLLBACK");
        });
        // Waiting on the promise makes sure the lock is taken before MarkNotebook runs, so the
        // mark really meets a locked file.
        isLocked.wait();
        ScriptedDialogs dialogs;
        MaterialDb db(folder.app, dialogs);
        QCOMPARE(db.busyTimeoutMs(), 2000);
        SentenceList list;
        list.append(rowOf("365", "你好"));
        const bool stored = db.MarkNotebook(list, 1, true);
        // The thread is joined before any check, because a failing check returns early, and a
        // std::thread destroyed while still joinable calls std::terminate.
        holder.join();
        QVERIFY(stored);
        QVERIFY(dialogs.calls.isEmpty());
        // Row 1 is marked and english is back to its stored values, so the holder's change was
        // rolled back and the mark was written after it.
        QCOMPARE(folder.column("en365", "isreaded"), (QVariantList{1, 0, 1}));
        QCOMPARE(folder.column("en365", "english"), (QVariantList{"Hello", "Thank you", "Goodbye"}));
    }
};

QTEST_GUILESS_MAIN(TestMaterialDb)
#include "tst_materialdb.moc"
