// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The learner's library of imported courses on a temporary database: what is
// stored comes back, a copied audio file appears only with its course, and
// an import that fails or is cancelled leaves neither rows nor files.

#include "import/librarystore.h"
#include "learner/importedcoursetables.h"
#include "learner/learnerdb.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen::import;

namespace {

std::vector<LibrarySentence> twoSentences()
{
    return {{1, 0, 250, QStringLiteral("Hello there."), QStringLiteral("你好。"), false, QString()},
            {2, 250, 530, QStringLiteral("See you."), QString(), false, QStringLiteral("sentence not found")}};
}

// Each column as (name, type, not null, default, key), in order.
QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    QStringList columns;
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (query.next())
        columns << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                            query.value(4).toString(), query.value(5).toString());
    return columns;
}

int countRows(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace

class TestLibraryStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("library"));
        m_db.setDatabaseName(QDir(m_dir.path()).filePath(QStringLiteral("learner.db")));
        QVERIFY(m_db.open());
        m_audio = QDir(m_dir.path()).filePath(QStringLiteral("lesson one.mp3"));
        QFile audio(m_audio);
        QVERIFY(audio.open(QIODevice::WriteOnly));
        audio.write(QByteArray(3 << 20, 'x'));
        m_store = std::make_unique<LibraryStore>(m_db, QDir(m_dir.path()).filePath(QStringLiteral("audio")));
        QVERIFY(m_store->createSchema());
        QVERIFY(m_store->createSchema()); // the migrations may run it again
    }

    void cleanup()
    {
        m_store.reset();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("library"));
        QVERIFY(QDir(m_dir.path()).removeRecursively());
        QVERIFY(QDir().mkpath(m_dir.path()));
    }

    void keptAtItsPath()
    {
        const auto id = m_store->addCourse({QStringLiteral("Lesson 1"), m_audio, false, twoSentences()});
        QVERIFY2(id, qPrintable(m_store->error()));
        const auto courses = m_store->courses();
        QCOMPARE(courses.size(), size_t(1));
        QCOMPARE(courses[0].audioPath, m_audio);
        QVERIFY(!courses[0].audioCopied);
        QVERIFY(courses[0].created.isValid());
        const auto sentences = m_store->sentences(*id);
        QCOMPARE(sentences.size(), size_t(2));
        QCOMPARE(sentences[0].chinese, QStringLiteral("你好。"));
        QCOMPARE(sentences[1].start, 250);
        QCOMPARE(sentences[1].flag, QStringLiteral("sentence not found"));
        QVERIFY(m_store->setMarked(*id, 2, true));
        QVERIFY(m_store->sentences(*id)[1].marked);
        QVERIFY(!m_store->setMarked(*id, 3, true));
        QVERIFY(m_store->removeCourse(*id));
        QVERIFY(QFile::exists(m_audio)); // the learner's own file stays
        QCOMPARE(countRows(m_db, QStringLiteral("imported_sentence")), 0);
    }

    // The learner's takes name an imported sentence by its id: an edit keeps
    // the ids of the sentences it keeps, and a new one never takes an id a
    // removed one had.
    void sentencesKeepTheirIdsThroughAnEdit()
    {
        const auto id = m_store->addCourse({QStringLiteral("Lesson 1"), m_audio, false, twoSentences()});
        QVERIFY2(id, qPrintable(m_store->error()));
        const auto idsOf = [&] {
            QList<qint64> ids;
            for (const LibrarySentence &s : m_store->sentences(*id))
                ids << s.id;
            return ids;
        };
        QCOMPARE(idsOf(), (QList<qint64>{1, 2}));
        std::vector<LibrarySentence> edited = m_store->sentences(*id);
        edited.erase(edited.begin());
        edited[0].row = 1;
        edited.push_back({2, 530, 600, QStringLiteral("New."), QString(), false, QString()});
        QVERIFY2(m_store->replaceSentences(*id, edited), qPrintable(m_store->error()));
        QCOMPARE(idsOf(), (QList<qint64>{2, 3}));
        edited = m_store->sentences(*id);
        edited.pop_back();
        QVERIFY(m_store->replaceSentences(*id, edited));
        edited.push_back({2, 530, 600, QStringLiteral("Newer."), QString(), false, QString()});
        edited.push_back({3, 600, 700, QStringLiteral("A copy."), QString(), false, QString(), 2});
        QVERIFY(m_store->replaceSentences(*id, edited));
        QCOMPARE(idsOf(), (QList<qint64>{2, 4, 5}));
    }

    // Where each sentence speaks is kept with it, through an edit that keeps
    // the sentence, and goes with the course.
    void speechIsKeptBesideTheSentences()
    {
        std::vector<LibrarySentence> sentences = twoSentences();
        sentences[0].speechStart = 20;
        sentences[0].speechEnd = 180;
        const auto id = m_store->addCourse({QStringLiteral("Lesson 1"), m_audio, false, sentences});
        QVERIFY2(id, qPrintable(m_store->error()));
        std::vector<LibrarySentence> stored = m_store->sentences(*id);
        QCOMPARE(stored[0].speechStart, std::int64_t(20));
        QCOMPARE(stored[0].speechEnd, std::int64_t(180));
        QCOMPARE(stored[1].speechEnd, std::int64_t(0));
        stored.pop_back();
        QVERIFY2(m_store->replaceSentences(*id, stored), qPrintable(m_store->error()));
        QCOMPARE(m_store->sentences(*id)[0].speechEnd, std::int64_t(180));
        QVERIFY(m_store->removeCourse(*id));
        QCOMPARE(countRows(m_db, QStringLiteral("imported_speech")), 0);
    }

    void copiedIntoTheLibrary()
    {
        const auto id = m_store->addCourse({QStringLiteral("Lesson 1"), m_audio, true, twoSentences()});
        QVERIFY2(id, qPrintable(m_store->error()));
        const QString copy = m_store->courses().at(0).audioPath;
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("import-%1.mp3").arg(*id));
        QCOMPARE(QFileInfo(copy).size(), QFileInfo(m_audio).size());
        QVERIFY(m_store->removeCourse(*id));
        QVERIFY(!QFile::exists(copy));
        // Ids are never given again, so an old key cannot open a new course.
        const auto next = m_store->addCourse({QStringLiteral("Lesson 2"), m_audio, false, twoSentences()});
        QVERIFY(next && *next > *id);
    }

    // The import job copies the audio ahead: adding the course only renames
    // that copy into place (it reads nothing of the learner's file, which
    // may be gone by then), and a course not added takes its copy with it.
    void aStagedCopyIsRenamedIn()
    {
        const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("audio"));
        QString why;
        const QString staged = stageAudioCopy(m_audio, folder, nullptr, &why);
        QVERIFY2(!staged.isEmpty(), qPrintable(why));
        QCOMPARE(QFileInfo(staged).size(), QFileInfo(m_audio).size());
        QCOMPARE(QFileInfo(staged).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QVERIFY(QFile::remove(m_audio));
        const auto id = m_store->addCourse({QStringLiteral("Lesson 1"), m_audio, true, twoSentences(), staged});
        QVERIFY2(id, qPrintable(m_store->error()));
        QVERIFY(!QFile::exists(staged));
        const QString copy = m_store->courses().at(0).audioPath;
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("import-%1.mp3").arg(*id));
        QCOMPARE(QFileInfo(copy).size(), qint64(3 << 20));

        const QString another = stageAudioCopy(copy, folder, nullptr, &why);
        QVERIFY(!another.isEmpty());
        auto bad = twoSentences();
        bad[1].end = 1000000;
        QVERIFY(!m_store->addCourse({QStringLiteral("Lesson 2"), m_audio, true, bad, another}));
        QVERIFY(!QFile::exists(another));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(copy).fileName()});
    }

    // A staged copy that is not the library's is neither moved nor removed.
    void aStagedCopyElsewhereIsRefused()
    {
        const auto id = m_store->addCourse({QStringLiteral("Lesson 1"), m_audio, true, twoSentences(), m_audio});
        QVERIFY(!id);
        QVERIFY(QFile::exists(m_audio));
        QCOMPARE(countRows(m_db, QStringLiteral("imported_course")), 0);
    }

    void aCancelledStagingLeavesNothing()
    {
        const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("audio"));
        const std::atomic<bool> cancel{true};
        QString why;
        QVERIFY(stageAudioCopy(m_audio, folder, &cancel, &why).isEmpty());
        QCOMPARE(why, QStringLiteral("cancelled"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    // A new learner database gives ids from 1 again while the copies made
    // under the old one are still in the folder.
    void aCopyNeverTakesTheNameOfAnother()
    {
        const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("audio"));
        QVERIFY(QDir().mkpath(folder));
        const QString old = QDir(folder).filePath(QStringLiteral("import-1.mp3"));
        QFile oldCopy(old);
        QVERIFY(oldCopy.open(QIODevice::WriteOnly));
        oldCopy.write("the old course's audio");
        oldCopy.close();
        const auto id = m_store->addCourse({QStringLiteral("Lesson"), m_audio, true, twoSentences()});
        QVERIFY2(id, qPrintable(m_store->error()));
        QCOMPARE(*id, std::int64_t(1));
        const QString copy = m_store->courses().back().audioPath;
        QVERIFY(copy != old);
        QCOMPARE(QFileInfo(copy).size(), QFileInfo(m_audio).size());
        QFile kept(old);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("the old course's audio"));
        // The copy is the learner's alone.
        QCOMPARE(QFile::permissions(copy)
                     & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    void leavesNothingBehind_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("folderIsAFile");
        QTest::addColumn<bool>("badRows");
        QTest::addRow("cancelled while copying") << true << false << false;
        QTest::addRow("copy cannot be written") << false << true << false;
        QTest::addRow("sentences out of range") << false << false << true;
    }

    void leavesNothingBehind()
    {
        QFETCH(bool, cancelled);
        QFETCH(bool, folderIsAFile);
        QFETCH(bool, badRows);
        const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("audio"));
        if (folderIsAFile) {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        auto sentences = twoSentences();
        if (badRows)
            sentences[1].end = 1000000;
        const std::atomic<bool> cancel{cancelled};
        QVERIFY(!m_store->addCourse({QStringLiteral("Lesson 1"), m_audio, true, sentences}, &cancel));
        QVERIFY(!m_store->error().isEmpty());
        QCOMPARE(countRows(m_db, QStringLiteral("imported_course")), 0);
        QCOMPARE(countRows(m_db, QStringLiteral("imported_sentence")), 0);
        if (!folderIsAFile)
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    void courseKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("id"); // 0: not a key of an imported course
        QTest::addRow("imported") << "import:12" << qint64(12);
        QTest::addRow("bundled course") << "900" << qint64(0);
        QTest::addRow("not a number") << "import:12;" << qint64(0);
        QTest::addRow("zero") << "import:0" << qint64(0);
    }

    void courseKeys()
    {
        QFETCH(QString, key);
        QFETCH(qint64, id);
        QCOMPARE(LibraryStore::courseIdOfKey(key).value_or(0), id);
        QCOMPARE(orvalen::importedCourseIdOfKey(key).value_or(0), id); // the learner database's migrations' reading
        if (id)
            QCOMPARE(LibraryStore::courseKey(id), key);
    }

    // The learner database's migrations keep their own copy of these tables;
    // a database they made must hold what the library writes.
    void learnerDatabaseMakesTheSameTables()
    {
        QTemporaryDir folder;
        orvalen::LearnerDb learner(folder.path());
        QVERIFY(learner.open().usable());
        for (const QString &table : {QStringLiteral("imported_course"), QStringLiteral("imported_sentence"),
                                     QStringLiteral("imported_speech")}) {
            QVERIFY2(!columnsOf(m_db, table).isEmpty(), qPrintable(table));
            QCOMPARE(columnsOf(learner.database(), table), columnsOf(m_db, table));
        }
    }

private:
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    QString m_audio;
    std::unique_ptr<LibraryStore> m_store;
};

QTEST_GUILESS_MAIN(TestLibraryStore)
#include "tst_librarystore.moc"
