// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The take store: files written whole or not at all, listed per sentence,
// starred, deleted, and a missing file shown as missing.
#include "learner/takefile.h"
#include "learner/takestore.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <QSet>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <tuple>

using namespace orvalen;

namespace {

// A 220 Hz tone at amplitude 8000, well inside int16; 1.5 s at 44100 Hz gives 66150 samples.
TakeAudio tone(double seconds, int rate = 44100)
{
    TakeAudio take;
    take.sampleRate = rate;
    take.samples.resize(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < take.samples.size(); ++i)
        take.samples[i] = std::int16_t(8000 * std::sin(2 * M_PI * 220 * double(i) / rate));
    return take;
}

// A learner database of its own per test, closed when done.
class ScopedDatabase {
public:
    // Opens the SQLite file under one fixed connection name, so only one ScopedDatabase may exist
    // at a time.
    explicit ScopedDatabase(const QString &file)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        m_db.setDatabaseName(file);
        m_db.open();
    }
    ~ScopedDatabase()
    {
        // The member is reset before removeDatabase, because Qt removes a connection cleanly only
        // once no QSqlDatabase still refers to it.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kName);
    }
    QSqlDatabase db() const { return m_db; }

private:
    static inline const QString kName = QStringLiteral("takes-test");
    QSqlDatabase m_db;
};

QStringList filesIn(const QString &folder)
{
    // Hidden files are listed too, so a leftover temporary or partial file would show up in the
    // comparisons.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestTakeStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void takesAreListedPerSentenceAndSurviveReopening()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("takes"));
        const QDateTime first(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
        {
            // The first store lives in this inner scope, so its connection closes before the same
            // file is reopened below; the listing there proves the takes were kept.
            ScopedDatabase database(dir.filePath(QStringLiteral("learner.db")));
            QString error;
            QVERIFY(createTakesSchema(database.db(), &error));
            TakeStore store(database.db(), folder);
            for (const auto &[course, row, when] :
                 {std::tuple{QStringLiteral("900"), 5, first}, std::tuple{QStringLiteral("900"), 5, first.addSecs(60)},
                  std::tuple{QStringLiteral("import:7"), 5, first}, std::tuple{QStringLiteral("900"), 6, first}}) {
                // The id names the sentence; the row (here far from it) is for display.
                const QString path = store.newTakePath({course, row}, when);
                // Even the "import:7" course must yield a file name without a colon.
                QVERIFY(!QFileInfo(path).fileName().contains(QLatin1Char(':')));
                QVERIFY2(writeTakeFile(path, tone(1.5), &error), qPrintable(error));
                // The row passed is the sentence plus 100, so the newest take reads row 105 while
                // its sentence is 5.
                QVERIFY2(store.add({course, row}, row + 100, path, 1500, when, &error), qPrintable(error));
            }
        }
        ScopedDatabase database(dir.filePath(QStringLiteral("learner.db")));
        TakeStore store(database.db(), folder);
        const QList<TakeInfo> takes = store.takes({QStringLiteral("900"), 5});
        QCOMPARE(takes.size(), 2);
        QCOMPARE(takes[0].row, 105);
        QCOMPARE(takes[0].sentence, 5);
        QCOMPARE(takes[0].created, first.addSecs(60)); // newest first
        QCOMPARE(takes[0].lengthMs, 1500);
        QVERIFY(!takes[0].missing);
        QCOMPARE(store.takes({QStringLiteral("import:7"), 5}).size(), 1);
        // Lookups go by course and sentence: another course, or row 105 used as a sentence, finds
        // nothing.
        QVERIFY(store.takes({QStringLiteral("365"), 5}).isEmpty());
        QVERIFY(store.takes({QStringLiteral("900"), 105}).isEmpty());

        TakeAudio back;
        QString error;
        QVERIFY(readTakeFile(takes[0].path, &back, &error));
        // Reading back the newest take must give the same frame count and the very samples that
        // were written.
        QCOMPARE(back.frames(), tone(1.5).frames());
        QCOMPARE(back.samples, tone(1.5).samples); // FLAC is lossless
    }

    void starDeleteAndMissingFiles()
    {
        QTemporaryDir dir;
        ScopedDatabase database(dir.filePath(QStringLiteral("learner.db")));
        QString error;
        QVERIFY(createTakesSchema(database.db(), &error));
        TakeStore store(database.db(), dir.filePath(QStringLiteral("takes")));
        const QDateTime when = QDateTime::currentDateTimeUtc();
        QList<TakeInfo> added;
        for (int k = 0; k < 3; ++k) {
            // All three paths are asked for with the same time; only the creation times given to
            // add differ, by k seconds.
            const QString path = store.newTakePath({QStringLiteral("365"), 1}, when);
            QVERIFY(writeTakeFile(path, tone(0.5), &error));
            added.append(*store.add({QStringLiteral("365"), 1}, 1, path, 500, when.addSecs(k), &error));
        }
        QCOMPARE(QSet<QString>({added[0].path, added[1].path, added[2].path}).size(), 3); // same second, no clash

        QVERIFY(store.setStarred(added[1].id, true, &error));
        QVERIFY(store.remove(added[2].id, &error));
        QVERIFY(!QFile::exists(added[2].path));
        QFile::remove(added[0].path); // gone behind the program's back

        // Newest first, the list holds added[1], starred and created at when + 1 s, then added[0],
        // whose file is gone and so is marked missing.
        const QList<TakeInfo> takes = store.takes({QStringLiteral("365"), 1});
        QCOMPARE(takes.size(), 2);
        QVERIFY(takes[0].starred && !takes[0].missing);
        QVERIFY(!takes[1].starred && takes[1].missing);
        QCOMPARE(store.lastTake({QStringLiteral("365"), 1})->id, added[1].id); // never a missing one
        QVERIFY(store.remove(added[0].id, &error));                            // a missing file is no obstacle
        QCOMPARE(store.takes({QStringLiteral("365"), 1}).size(), 1);
    }

    void takeIsTheLearnersAlone()
    {
        QTemporaryDir dir;
        // Under umask 022 a plain new file would be readable by others; the take must still come
        // out 0600, readable and writable by its owner only.
        const mode_t before = ::umask(022);
        QString error;
        const QString path = dir.filePath(QStringLiteral("takes/900-1-20261213-071502-123.flac"));
        // The write happens between setting and restoring the umask, and its result is checked
        // only after restoring, so a failed check cannot leave the umask changed.
        const bool written = writeTakeFile(path, tone(0.2), &error);
        ::umask(before);
        QVERIFY2(written, qPrintable(error));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    void unwritableFolderLeavesNothingAndSaysWhy()
    {
        QTemporaryDir dir;
        // A plain file named "file" makes any path beneath it impossible to create.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString error;
        // A folder that cannot exist: its parent is a file.
        QVERIFY(!writeTakeFile(dir.filePath(QStringLiteral("file/takes/a.flac")), tone(0.5), &error));
        QVERIFY(error.contains(QStringLiteral("无法保存录音")));
        // Only the blocker remains: the failed write left no folder and no partial file behind.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("file")});
    }

    // The same full-disk failure is checked for a .flac and a .wav target.
    void fullDiskLeavesEarlierTakesAndNoPart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("flac") << QStringLiteral("later.flac");
        QTest::newRow("wav") << QStringLiteral("later.wav");
    }
    void fullDiskLeavesEarlierTakesAndNoPart()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString earlier = dir.filePath(QStringLiteral("earlier.wav"));
        QString error;
        // The earlier take is written before the limit is set, and its bytes are kept to prove it
        // is untouched afterwards.
        QVERIFY(writeTakeFile(earlier, tone(0.2), &error));
        const QByteArray before = [&] {
            QFile f(earlier);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // A file system with a few kilobytes left: the loop device is too
        // much for a test, so the file-size limit stands in for it.
        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // test process.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // The limit is 16 KiB, while the 2 s tone's raw 16-bit samples take 176400 bytes; both
        // rows expect the write to fail.
        small.rlim_cur = 16 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool written = writeTakeFile(dir.filePath(name), tone(2.0), &error);
        // The old limit is restored before any check, so a failed check cannot leave later writes
        // under 16 KiB.
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(!written);
        // The system's reason for the failed write, not the encoder's words.
        QVERIFY2(error.contains(QStringLiteral("文件超出了系统允许的大小")), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("decoder"), Qt::CaseInsensitive), qPrintable(error));
        // Only the earlier take remains, with no partial file from the failed write, and its bytes
        // must match those read before.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("earlier.wav")});
        QFile f(earlier);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

QTEST_GUILESS_MAIN(TestTakeStore)
#include "tst_takestore.moc"
