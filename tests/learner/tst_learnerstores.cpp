// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// What the practice window keeps in the learner database: own recipes,
// keys, settings per material and the practice log.
#include "learner/learnerdb.h"
#include "learner/learnersettings.h"
#include "learner/practicelog.h"
#include "learner/recipestore.h"

#include <QTemporaryDir>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace orvalen;

// Qt Test case that runs each private slot against a fresh learner database in one temporary
// folder, and checks what the stores keep and refuse.
class TestLearnerStores : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Held by pointer so that init, cleanup and the lock and close tests can destroy it and build
    // a new one on the same folder.
    std::unique_ptr<LearnerDb> m_db;

    Recipe own(const QString &name)
    {
        // The name is the only thing that varies; six steps, first-letter hiding and builtIn false
        // make a recipe that the store accepts. Its step count of six is the baseline that
        // editRenameAndDelete subtracts from.
        return {name,
                {RecipeStep::listen(3, 0.75), RecipeStep::gap(0.5, 2.0), RecipeStep::showText(),
                 RecipeStep::dictation(), RecipeStep::shadow(1.5, 1.2), RecipeStep::advance()},
                HidingLevel::FirstLetters,
                false};
    }

    // The program writes through the database's writer and reads on its own
    // connection: a read sees every write posted before it.
    static void byWriterRows()
    {
        // Data-driven tests that call this run once on a direct connection and once through the
        // queued writer.
        QTest::addColumn<bool>("throughWriter");
        QTest::newRow("at once") << false;
        QTest::newRow("through the writer") << true;
    }
    SqliteWrites writes(bool throughWriter) const
    {
        // With the "at once" row, the stores write straight on the database's own connection, so
        // both rows must give the same results.
        return throughWriter ? m_db->writes() : SqliteWrites(m_db->database());
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The temporary folder lives as long as the test object, so the file is removed here to
        // give each test an empty database.
        QFile::remove(m_dir.filePath(QStringLiteral("learner.db")));
        m_db = std::make_unique<LearnerDb>(m_dir.path());
        QVERIFY(m_db->open().usable());
    }
    // Closes the database before the next init removes its file.
    void cleanup() { m_db.reset(); }

    void recipesRoundTrip()
    {
        RecipeStore store(m_db->database());
        QString error;
        QVERIFY2(store.save(own(QStringLiteral("慢速跟读")), {}, &error), qPrintable(error));
        Recipe second = own(QStringLiteral("A plain one"));
        // The second recipe has no hiding level and a single step, so the round trip is checked
        // with an optional value unset and a minimal step list.
        second.hiding.reset();
        second.steps = {RecipeStep::listen(1)};
        QVERIFY(store.save(second, {}, &error));
        const QVector<Recipe> loaded = store.load();
        QCOMPARE(loaded.size(), 2);
        // The recipe saved second is expected first, so load order is not save order.
        QCOMPARE(loaded[0], second);
        QCOMPARE(loaded[1], own(QStringLiteral("慢速跟读")));
        // allRecipes puts the built-ins before the own recipes, so the count is the built-ins plus
        // the two saved here.
        QCOMPARE(allRecipes(store).size(), builtInRecipes().size() + 2);
        QVERIFY(allRecipes(store).front().builtIn);
    }

    void editRenameAndDelete()
    {
        RecipeStore store(m_db->database());
        QString error;
        QVERIFY(store.save(own(QStringLiteral("one")), {}, &error));
        QVERIFY(store.save(own(QStringLiteral("two")), {}, &error));
        Recipe edited = own(QStringLiteral("uno"));
        edited.steps.removeLast();
        // Saving with a previous name replaces "one" with "uno" rather than adding a third recipe.
        QVERIFY(store.save(edited, QStringLiteral("one"), &error));
        // Renaming onto another own recipe is refused and changes nothing.
        QVERIFY(!store.save(own(QStringLiteral("two")), QStringLiteral("uno"), &error));
        QVERIFY(!error.isEmpty());
        QStringList names;
        for (const Recipe &r : store.load())
            names << r.name;
        // "one" is gone after the rename and the refused save added nothing.
        QCOMPARE(names, (QStringList{"two", "uno"}));
        // "uno" is the second loaded recipe, and it keeps the edit: 6 - 1 = 5 steps.
        QCOMPARE(store.load()[1].steps.size(), own(QString()).steps.size() - 1);
        QVERIFY(store.remove(QStringLiteral("two"), &error));
        QCOMPARE(store.load().size(), 1);
    }

    void refusesBadRecipes_data()
    {
        QTest::addColumn<Recipe>("recipe");
        QTest::addColumn<QString>("previous");
        Recipe empty{QStringLiteral("empty"), {}, {}, false};
        Recipe zero{QStringLiteral("zero"), {RecipeStep::listen(0)}, {}, false};
        Recipe negative{QStringLiteral("negative"), {RecipeStep::listen(1), RecipeStep::gap(-1, 0)}, {}, false};
        Recipe fast{QStringLiteral("fast"), {RecipeStep::listen(1, 1.6)}, {}, false};
        // Clearing the flag does not make the copy acceptable, because its name is still a
        // built-in name.
        Recipe builtIn = builtInRecipes()[0];
        builtIn.builtIn = false;
        QTest::newRow("no steps") << empty << QString();
        QTest::newRow("count 0") << zero << QString();
        QTest::newRow("negative gap") << negative << QString();
        QTest::newRow("speed 1.6") << fast << QString();
        QTest::newRow("a built-in name") << builtIn << QString();
        // A valid own recipe is refused when the previous name points at a built-in, because
        // built-ins cannot be edited.
        QTest::newRow("editing a built-in") << own(QStringLiteral("mine")) << builtInRecipes()[1].name;
    }
    void refusesBadRecipes()
    {
        QFETCH(Recipe, recipe);
        QFETCH(QString, previous);
        RecipeStore store(m_db->database());
        QString error;
        QVERIFY(!store.save(recipe, previous, &error));
        QVERIFY(!error.isEmpty());
        // Each refusal leaves the store empty and fills in the error text.
        QVERIFY(store.load().isEmpty());
        // Removing a built-in is refused even when no own recipe exists.
        QVERIFY(!store.remove(builtInRecipes()[2].name, &error));
    }

    void keysSettingsAndPreferences_data() { byWriterRows(); }
    void keysSettingsAndPreferences()
    {
        QFETCH(bool, throughWriter);
        // The writer row needs the database to have a writer at all.
        QVERIFY(!throughWriter || m_db->writer());
        KeyBindingStore keys(writes(throughWriter));
        QVERIFY(keys.load().isEmpty());
        const QMap<QString, QString> bound{{"play", "Space"}, {"next", "Ctrl+Right"}};
        QVERIFY(keys.save(bound));
        // Saving the same map twice must replace rows, so load still equals the map exactly.
        QVERIFY(keys.save(bound)); // replaces, no duplicate
        QCOMPARE(keys.load(), bound);

        MaterialSettingsStore settings(writes(throughWriter));
        // A material with nothing stored loads as default settings, both before and after another
        // material is saved.
        QCOMPARE(settings.load(QStringLiteral("900")), MaterialSettings{});
        const MaterialSettings s{
            HidingLevel::ChineseOnly, 0.85, 42, {QStringLiteral("900"), 117}, QStringLiteral("听写")};
        QVERIFY(settings.save(QStringLiteral("900"), s));
        QCOMPARE(settings.load(QStringLiteral("900")), s);
        QCOMPARE(settings.load(QStringLiteral("import:7")), MaterialSettings{});

        Preferences prefs(writes(throughWriter));
        QCOMPARE(prefs.value(QStringLiteral("textSize"), 20).toInt(), 20);
        // Three bytes including a zero byte check that binary values come back unchanged and not
        // cut short.
        QVERIFY(prefs.setValue(QStringLiteral("geometry"), QByteArray("\x01\x00\xff", 3)));
        QCOMPARE(prefs.value(QStringLiteral("geometry")).toByteArray(), QByteArray("\x01\x00\xff", 3));
    }

    void logsPractice_data() { byWriterRows(); }
    void logsPractice()
    {
        QFETCH(bool, throughWriter);
        const QDateTime at(QDate(2026, 12, 13), QTime(7, 12, 5, 250), Qt::UTC);
        // The injected clock fixes the timestamp, so the stored time can be compared exactly,
        // milliseconds included.
        PracticeLog log(writes(throughWriter), [at] { return at; });
        // No result but a sentence is given; the next entry has a result and leaves the sentence
        // out.
        log.record({QStringLiteral("900"), 3, QStringLiteral("listen"), 0.9, std::nullopt, 41});
        log.record({QStringLiteral("365"), 8, QStringLiteral("dictation"), 1.0, 75.0});
        const auto all = log.entries();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].at, at);
        QCOMPARE(all[0].event.kind, QStringLiteral("listen"));
        QVERIFY(!all[0].event.result);
        QCOMPARE(all[0].event.sentence, 41);
        // Filtering by material keeps only the "365" entry.
        const auto only365 = log.entries(QStringLiteral("365"));
        QCOMPARE(only365.size(), 1);
        QCOMPARE(only365[0].event.row, 8);
        QCOMPARE(*only365[0].event.result, 75.0);
    }

    // Another program holds the file: the entry waits on the writer's thread,
    // not on the caller's, and is written once the file is let go.
    void aLockedFileHoldsTheWriterNotTheCaller()
    {
        m_db.reset();
        m_db = std::make_unique<LearnerDb>(m_dir.path());
        // Set before open so that the writer's connection gives up on the lock after a short wait.
        m_db->setBusyTimeout(50);
        QVERIFY(m_db->open().usable());
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        other.setDatabaseName(m_db->path());
        QVERIFY(other.open());
        // BEGIN IMMEDIATE takes SQLite's write lock on the other connection, so the writer cannot
        // write until COMMIT.
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
        QSignalSpy waiting(m_db->writer(), &SqliteWriter::waitingForLock);
        QSignalSpy failed(m_db->writer(), &SqliteWriter::failed);
        PracticeLog log(m_db->writes());
        log.record({QStringLiteral("900"), 3, QStringLiteral("listen"), 1.0, std::nullopt, 41});
        // QSignalSpy::wait runs this thread's event loop, so the signal arriving shows the caller
        // was not blocked by the lock.
        QVERIFY(waiting.wait()); // this thread's events ran while the entry waited
        QCOMPARE(m_db->writer()->pending(), 1);
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("COMMIT")));
        // After the lock is let go, the queued entry is written and read back, and no failure was
        // signalled on the way.
        QCOMPARE(log.entries().size(), 1);
        QCOMPARE(failed.size(), 0);
        other.close();
        // The handle is dropped before removeDatabase so that no copy of the "holder" connection
        // is still in use.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }

    // What the writer still holds when the program quits is written before
    // the file closes, and read again at the next start.
    void closingKeepsQueuedWrites()
    {
        {
            // The stores go out of scope before close, leaving their writes only in the writer's
            // queue.
            PracticeLog log(m_db->writes());
            for (int row = 1; row <= 40; ++row)
                log.record({QStringLiteral("900"), row, QStringLiteral("listen"), 1.0, std::nullopt, row});
            Preferences(m_db->writes()).setValue(QStringLiteral("textSize"), 24);
        }
        // Closing must drain the queue; the 40 entries and the preference are checked on a new
        // LearnerDb.
        m_db->close();
        m_db = std::make_unique<LearnerDb>(m_dir.path());
        QVERIFY(m_db->open().usable());
        const auto entries = PracticeLog(m_db->writes()).entries();
        QCOMPARE(entries.size(), 40);
        // The last entry read is row 40, so the queued writes kept their order.
        QCOMPARE(entries.last().event.row, 40);
        QCOMPARE(Preferences(m_db->writes()).value(QStringLiteral("textSize")).toInt(), 24);
    }
};

QTEST_GUILESS_MAIN(TestLearnerStores)
#include "tst_learnerstores.moc"
