// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The learner's copies of the database and the default recording, made when
// the program folder is read-only, and kept through an upgrade.
#include "material/coursedb.h"
#include "material/learnercopies.h"
#include "material/materialdb.h"
#include "material/sentencelist.h"
#include "materialfixture.h"
#include "scripteddialogs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// Fixed bytes installed as the default recording; tests compare copies with their SHA-256.
const QByteArray kRecording = QByteArray("RIFF\x24\0\0\0WAVE", 12) + QByteArray(32, '\0');

// A file that cannot be opened hashes to empty bytes, so it differs from any real file, though two
// missing files compare equal.
QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY returns from this helper only; a failed write marks the test failed, but the calling
    // test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(f.write(bytes) == bytes.size());
}

// Sentences given as "chinese=english"; a leading '*' marks one into the notebook.
Records course(const QStringList &sentences)
{
    Records records;
    int end = 0;
    // Each sentence is taken by value, so removing the '*' leaves the caller's list unchanged.
    for (QString s : sentences) {
        const bool marked = s.startsWith(QLatin1Char('*'));
        if (marked)
            s.remove(0, 1);
        const QStringList parts = s.split(QLatin1Char('='));
        // sndbegin grows by 100 per sentence: course({"*你好=Hello", "再见=Bye"}) gives (你好, Hello,
        // 100, 1) and (再见, Bye, 200, 0); text with no '=' gets an empty english through
        // parts.value(1).
        records.append({parts.value(0), parts.value(1), end += 100, marked ? 1 : 0});
    }
    return records;
}

QStringList marked(const QString &database, const QString &table)
{
    QStringList found;
    Connection c(database);
    QSqlQuery q(c.db());
    // Any nonzero isreaded counts as marked; a failed query, as on a dropped table, gives an empty
    // list.
    q.exec(QStringLiteral("SELECT chinese FROM %1 WHERE isreaded <> 0 ORDER BY rowid").arg(table));
    while (q.next())
        found << q.value(0).toString();
    return found;
}

// An installed program folder: the database and the default recording.
struct Installed {
    MaterialFolder folder;
    QString dir() const { return QFileInfo(folder.dbPath()).absolutePath(); }
    void install(const Records &c900, const Records &c365)
    {
        // The newer database is built in its own folder and copied over whole; the old file is
        // removed first because QFile::copy will not overwrite an existing file.
        MaterialFolder fresh; // a new version arrives as a whole file
        fresh.addTable(QStringLiteral("900"), c900);
        fresh.addTable(QStringLiteral("365"), c365);
        QFile::remove(folder.dbPath());
        QVERIFY(QFile::copy(fresh.dbPath(), folder.dbPath()));
        // The default recording is written again on every install.
        writeFile(QDir(dir()).filePath(QStringLiteral("Recorder.wav")), kRecording);
    }
};

} // namespace

// Each private slot is one test case, and a slot ending in _data supplies the rows for the slot of
// the same name without it.
class TestLearnerCopies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writableFolderIsUsedAsItIs();
    void firstStartCopiesAndMarksLandInTheCopy();
    void laterStartKeepsTheCopy();
    void upgradeTakesCoursesAndKeepsMarks_data();
    void upgradeTakesCoursesAndKeepsMarks();
    void upgradeBringsTheSpeechOfEachSentence();
    void damagedCopyIsSetAside();
    void damagedCopyIsReplacedWithNoUpgradePending_data();
    void damagedCopyIsReplacedWithNoUpgradePending();
    void copiesAreTheLearnersAlone();
    void mergeOntoAFullDiskSaysSo();
    void readOnlyFolderIsSeen();
};

void TestLearnerCopies::writableFolderIsUsedAsItIs()
{
    Installed installed;
    installed.install(course({"*你好=Hello"}), course({"再见=Bye"}));
    QTemporaryDir user;
    // With a writable program folder the installed folder itself stays the working folder, no
    // notice is given and nothing is written to the user folder.
    const LearnerCopies copies = prepareLearnerCopies(installed.dir(), user.path());
    QCOMPARE(copies.folder, installed.dir());
    QVERIFY(copies.notice.isEmpty());
    QVERIFY(QDir(user.path()).isEmpty());
}

void TestLearnerCopies::firstStartCopiesAndMarksLandInTheCopy()
{
    Installed installed;
    installed.install(course({"你好=Hello", "谢谢=Thanks"}), course({"再见=Bye"}));
    const QByteArray before = hashOf(installed.folder.dbPath());
    QTemporaryDir home;
    // The user folder is two levels deep and absent, so prepareLearnerCopies must create the whole
    // path.
    const QString user = home.filePath(QStringLiteral("data/orvalen")); // not there yet

    const LearnerCopies copies = prepareLearnerCopies(installed.dir(), user, false);
    QCOMPARE(copies.folder, user);
    const QString copy = QDir(user).filePath(QStringLiteral("cEnglish.mdb"));
    // The first copy is byte for byte the installed database, with nothing merged or changed.
    QCOMPARE(hashOf(copy), before);
    QCOMPARE(hashOf(QDir(user).filePath(QStringLiteral("Recorder.wav"))),
             QCryptographicHash::hash(kRecording, QCryptographicHash::Sha256));

    // The program marks through its usual path and the mark lands in the copy.
    AppContext app;
    app.AppDir = appDirFromFolder(QDir::toNativeSeparators(installed.dir()), nativeSeparator());
    app.LearnerDir = appDirFromFolder(QDir::toNativeSeparators(user), nativeSeparator());
    ScriptedDialogs dialogs;
    {
        // MaterialDb lives in its own block so its connection is closed before marked opens the
        // copy and before the installed file is hashed again.
        MaterialDb db(app, dialogs);
        SentenceList list;
        LoadMaterialList(db, list, QStringLiteral("900"), false);
        QCOMPARE(list.count(), 2);
        // List rows count from 1, so row 2 is 谢谢, and only that sentence should be marked in the
        // copy.
        QVERIFY(db.MarkNotebook(list, 2, true));
    }
    QCOMPARE(marked(copy, QStringLiteral("en900")), QStringList{QStringLiteral("谢谢")});
    // The installed database is untouched, so the mark went only to the learner's copy.
    QCOMPARE(hashOf(installed.folder.dbPath()), before);
}

void TestLearnerCopies::laterStartKeepsTheCopy()
{
    Installed installed;
    installed.install(course({"你好=Hello", "谢谢=Thanks"}), course({"再见=Bye"}));
    QTemporaryDir user;
    prepareLearnerCopies(installed.dir(), user.path(), false);
    const QString copy = QDir(user.path()).filePath(QStringLiteral("cEnglish.mdb"));
    const QString recording = QDir(user.path()).filePath(QStringLiteral("Recorder.wav"));
    // The Connection is a temporary, destroyed at the end of the statement, so the update is on
    // disk and the connection removed before the copy is hashed.
    Connection(copy).exec(QStringLiteral("UPDATE en900 SET isreaded = 1 WHERE chinese = '你好'"));
    writeFile(recording, "the learner's own take");
    const QByteArray copyBefore = hashOf(copy);

    const LearnerCopies again = prepareLearnerCopies(installed.dir(), user.path(), false);
    QCOMPARE(again.folder, user.path());
    QCOMPARE(hashOf(copy), copyBefore);
    // The second start neither copies the database again nor overwrites the learner's own
    // recording with the installed default.
    QCOMPARE(hashOf(recording), QCryptographicHash::hash("the learner's own take", QCryptographicHash::Sha256));
}

void TestLearnerCopies::upgradeTakesCoursesAndKeepsMarks_data()
{
    // Each row gives the old course with the learner's marks, the new course, and the Chinese of
    // the sentences expected to stay marked after the upgrade.
    QTest::addColumn<QStringList>("oldCourse");
    QTest::addColumn<QStringList>("newCourse");
    QTest::addColumn<QStringList>("marksAfter");

    const QStringList old{"*你好=Hello", "*谢谢=Thanks", "*请坐=Sit down", "早上好=Good morning"};
    // The expectations show marks following the Chinese text: a changed English keeps the mark, a
    // changed Chinese or a removed sentence loses it, and an added one comes in unmarked.
    QTest::newRow("English of a marked sentence changed")
        << old << QStringList{"你好=Hello!", "谢谢=Thanks", "请坐=Sit down", "早上好=Good morning"}
        << QStringList{"你好", "谢谢", "请坐"};
    QTest::newRow("Chinese of a marked sentence changed")
        << old << QStringList{"您好=Hello", "谢谢=Thanks", "请坐=Sit down", "早上好=Good morning"}
        << QStringList{"谢谢", "请坐"};
    QTest::newRow("marked sentence removed")
        << old << QStringList{"你好=Hello", "请坐=Sit down", "早上好=Good morning"} << QStringList{"你好", "请坐"};
    QTest::newRow("sentence added, unmarked")
        << old << QStringList{"晚安=Good night", "你好=Hello", "谢谢=Thanks", "请坐=Sit down", "早上好=Good morning"}
        << QStringList{"你好", "谢谢", "请坐"};
    QTest::newRow("changed, removed and added at once")
        << old << QStringList{"你好=Hello there", "请坐=Sit down", "早上好=Good morning", "晚安=Good night"}
        << QStringList{"你好", "请坐"};
    // The newer database as built by someone who tried it: its marks are not the learner's.
    QTest::newRow("installed marks are not taken")
        << old << QStringList{"你好=Hello", "谢谢=Thanks", "请坐=Sit down", "*早上好=Good morning"}
        << QStringList{"你好", "谢谢", "请坐"};
}

void TestLearnerCopies::upgradeTakesCoursesAndKeepsMarks()
{
    QFETCH(QStringList, oldCourse);
    QFETCH(QStringList, newCourse);
    QFETCH(QStringList, marksAfter);

    Installed installed;
    // The installed version ships with an empty notebook; the learner marks.
    QStringList shipped = oldCourse;
    // The '*' is stripped so the installed database ships with no marks at all; every mark is then
    // set in the learner's copy alone.
    shipped.replaceInStrings(QStringLiteral("*"), QString());
    installed.install(course(shipped), course({"再见=Bye", "加油=Go on"}));
    QTemporaryDir user;
    QCOMPARE(prepareLearnerCopies(installed.dir(), user.path(), false).folder, user.path());
    const QString copy = QDir(user.path()).filePath(QStringLiteral("cEnglish.mdb"));
    {
        Connection c(copy);
        for (const QString &s : oldCourse)
            if (s.startsWith(QLatin1Char('*')))
                QVERIFY(c.exec(QStringLiteral("UPDATE en900 SET isreaded = 1 WHERE chinese = '%1'")
                                   .arg(s.mid(1).section(QLatin1Char('='), 0, 0))));
        QVERIFY(c.exec(QStringLiteral("UPDATE en365 SET isreaded = 1 WHERE chinese = '加油'")));
    }

    // The new edition also adds 慢走 to course 365, so that course grows from two sentences to
    // three.
    installed.install(course(newCourse), course({"再见=Bye", "加油=Go on", "慢走=Take care"}));
    const QByteArray newer = hashOf(installed.folder.dbPath());
    const LearnerCopies after = prepareLearnerCopies(installed.dir(), user.path(), false);
    QCOMPARE(after.folder, user.path());
    QVERIFY(after.notice.isEmpty());

    QStringList texts;
    for (const QString &s : newCourse)
        texts << QString(s).remove(QLatin1Char('*')).section(QLatin1Char('='), 1);
    // Confirms that the installed file really is the new edition before the copy is compared with
    // it.
    QCOMPARE(installed.folder.column(QStringLiteral("en900"), QStringLiteral("english")).size(), newCourse.size());
    QString why;
    const std::optional<Courses> courses = readCourses(copy, &why);
    QVERIFY2(courses, qPrintable(why));
    QStringList english;
    for (const CourseRecord &r : courses->at(QStringLiteral("900")))
        english << r.english;
    QCOMPARE(english, texts); // the new course, in its order
    QCOMPARE(int(courses->at(QStringLiteral("365")).size()), 3);
    QCOMPARE(marked(copy, QStringLiteral("en900")), marksAfter);
    QCOMPARE(marked(copy, QStringLiteral("en365")), QStringList{QStringLiteral("加油")});
    // The merge reads the installed database but never writes it.
    QCOMPARE(hashOf(installed.folder.dbPath()), newer);

    // Merged once: the next start leaves the learner's copy alone.
    Connection(copy).exec(QStringLiteral("UPDATE en365 SET isreaded = 1 WHERE chinese = '慢走'"));
    const QByteArray merged = hashOf(copy);
    prepareLearnerCopies(installed.dir(), user.path(), false);
    QCOMPARE(hashOf(copy), merged);
}

// A learner's copy made before the courses knew where their sentences speak
// takes the speech from the newer installed database, marks and all kept.
void TestLearnerCopies::upgradeBringsTheSpeechOfEachSentence()
{
    Installed installed;
    installed.install(course({"你好=Hello", "谢谢=Thanks", "再见=Bye"}), course({"加油=Go on"}));
    QTemporaryDir user;
    QCOMPARE(prepareLearnerCopies(installed.dir(), user.path(), false).folder, user.path());
    const QString copy = QDir(user.path()).filePath(QStringLiteral("cEnglish.mdb"));
    QVERIFY(Connection(copy).exec(QStringLiteral("UPDATE en900 SET isreaded = 1 WHERE chinese = '谢谢'")));

    // The newer edition: the same sentences, new marks and their speech.
    std::vector<CourseRecord> c900{{QStringLiteral("你好"), QStringLiteral("Hello"), 80, {}, 1},
                                   {QStringLiteral("谢谢"), QStringLiteral("Thanks"), 190, {}, 2},
                                   {QStringLiteral("再见"), QStringLiteral("Bye"), 300, {}, 3}};
    // The comma operator sets both speech bounds in one statement.
    c900[0].speechStart = 30, c900[0].speechEnd = 62;
    c900[1].speechStart = 95, c900[1].speechEnd = 150;
    // The third sentence carries a problem text instead of speech bounds, and the copy must keep
    // that text while reporting no speech found.
    c900[2].speechProblem = QStringLiteral("no speech between its marks");
    QTemporaryDir fresh;
    const QString newer = fresh.filePath(QStringLiteral("cEnglish.mdb"));
    QString why;
    QVERIFY2(writeCourseDatabase(
                 QString(), newer,
                 Courses{{QStringLiteral("900"), c900},
                         {QStringLiteral("365"), {{QStringLiteral("加油"), QStringLiteral("Go on"), 100, {}, 1}}}},
                 &why),
             qPrintable(why));
    // Only the database is replaced here; the recording from the first install stays.
    QFile::remove(installed.folder.dbPath());
    QVERIFY(QFile::copy(newer, installed.folder.dbPath()));
    QVERIFY(prepareLearnerCopies(installed.dir(), user.path(), false).notice.isEmpty());

    const std::optional<Courses> courses = readCourses(copy, &why);
    QVERIFY2(courses, qPrintable(why));
    const std::vector<CourseRecord> &records = courses->at(QStringLiteral("900"));
    QCOMPARE(int(records.size()), 3);
    QCOMPARE(records[0].speechStart, std::int64_t(30));
    QCOMPARE(records[0].speechEnd, std::int64_t(62));
    QCOMPARE(records[1].speechStart, std::int64_t(95));
    QCOMPARE(records[1].speechEnd, std::int64_t(150));
    QVERIFY(!records[2].speechFound());
    QCOMPARE(records[2].speechProblem, QStringLiteral("no speech between its marks"));
    // The speech comes from the newer database, but the mark on 谢谢 is the one set earlier in the
    // copy.
    QCOMPARE(marked(copy, QStringLiteral("en900")), QStringList{QStringLiteral("谢谢")});
}

void TestLearnerCopies::damagedCopyIsSetAside()
{
    Installed installed;
    installed.install(course({"你好=Hello"}), course({"再见=Bye"}));
    QTemporaryDir user;
    const QString copy = QDir(user.path()).filePath(QStringLiteral("cEnglish.mdb"));
    // The copy exists before any start and holds 4096 'x' bytes, which SQLite cannot read as a
    // database.
    writeFile(copy, QByteArray(4096, 'x'));
    installed.install(course({"你好=Hello", "谢谢=Thanks"}), course({"再见=Bye"}));

    const LearnerCopies copies = prepareLearnerCopies(installed.dir(), user.path(), false);
    QCOMPARE(copies.folder, user.path());
    QVERIFY(copies.notice.contains(QStringLiteral("cEnglish.mdb.damaged-")));
    // The fresh copy equals the installed database byte for byte, so nothing from the damaged file
    // was merged in.
    QCOMPARE(hashOf(copy), hashOf(installed.folder.dbPath()));
    const QStringList aside = QDir(user.path()).entryList({QStringLiteral("cEnglish.mdb.damaged-*")});
    QCOMPARE(aside.size(), 1);
    // The file set aside holds exactly the damaged bytes, so it can still be inspected or
    // recovered.
    QCOMPARE(hashOf(QDir(user.path()).filePath(aside.first())),
             QCryptographicHash::hash(QByteArray(4096, 'x'), QCryptographicHash::Sha256));
}

void TestLearnerCopies::damagedCopyIsReplacedWithNoUpgradePending_data()
{
    // Each row gives a kind of damage, text the notice must contain, and the en900 marks that must
    // survive: none when the file is unreadable, and the mark on 谢谢 when only en365 is gone.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QStringList>("marksAfter");
    QTest::newRow("not a database") << QStringLiteral("garbage") << QStringLiteral("生句本中的标记读不出来")
                                    << QStringList{};
    QTest::newRow("a course's table lost")
        << QStringLiteral("drop en365") << QStringLiteral("生句本中还能读出的 1 句标记已保留")
        << QStringList{QStringLiteral("谢谢")};
}

void TestLearnerCopies::damagedCopyIsReplacedWithNoUpgradePending()
{
    QFETCH(QString, damage);
    QFETCH(QString, told);
    QFETCH(QStringList, marksAfter);
    Installed installed;
    installed.install(course({"你好=Hello", "谢谢=Thanks"}), course({"再见=Bye"}));
    QTemporaryDir user;
    // The first start makes a sound copy; the installed database is not changed afterwards, so no
    // upgrade is pending when the damage is found.
    QVERIFY(prepareLearnerCopies(installed.dir(), user.path(), false).notice.isEmpty());
    const QString copy = QDir(user.path()).filePath(QStringLiteral("cEnglish.mdb"));
    Connection(copy).exec(QStringLiteral("UPDATE en900 SET isreaded = 1 WHERE chinese = '谢谢'"));
    if (damage == QLatin1String("garbage"))
        writeFile(copy, QByteArray(4096, 'x'));
    else
        Connection(copy).exec(QStringLiteral("DROP TABLE en365"));
    const QByteArray damaged = hashOf(copy);

    const LearnerCopies copies = prepareLearnerCopies(installed.dir(), user.path(), false);
    QCOMPARE(copies.folder, user.path());
    QVERIFY2(copies.notice.contains(told), qPrintable(copies.notice));
    const QStringList aside = QDir(user.path()).entryList({QStringLiteral("cEnglish.mdb.damaged-*")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(hashOf(QDir(user.path()).filePath(aside.first())), damaged);
    QCOMPARE(marked(copy, QStringLiteral("en900")), marksAfter);
    // The rebuilt en365 has no marks, since nothing could be read for it.
    QCOMPARE(marked(copy, QStringLiteral("en365")), QStringList{});
    // Sound from now on: the next start says nothing.
    QVERIFY(prepareLearnerCopies(installed.dir(), user.path(), false).notice.isEmpty());
}

void TestLearnerCopies::copiesAreTheLearnersAlone()
{
    Installed installed;
    installed.install(course({"你好=Hello"}), course({"再见=Bye"}));
    QTemporaryDir home;
    const QString user = home.filePath(QStringLiteral("data/orvalen"));
    // Under umask 022 new folders would be 0755 and files 0644, so finding 0700 and 0600 shows
    // prepareLearnerCopies sets the modes itself; the umask is process-wide and is restored right
    // after.
    const mode_t before = ::umask(022);
    prepareLearnerCopies(installed.dir(), user, false);
    ::umask(before);
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        // A failed stat returns 07777, a mode no comparison accepts, so a missing file fails the
        // check.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : mode_t(07777);
    };
    QCOMPARE(modeOf(user), mode_t(0700));
    for (const char *name : {"cEnglish.mdb", "Recorder.wav", "cEnglish.mdb.installed"})
        QCOMPARE(modeOf(QDir(user).filePath(QLatin1String(name))), mode_t(0600));
    // Copies an older version left open to all are closed at the next start.
    QVERIFY(::chmod(QFile::encodeName(QDir(user).filePath(QStringLiteral("Recorder.wav"))).constData(), 0644) == 0);
    QVERIFY(::chmod(QFile::encodeName(user).constData(), 0755) == 0);
    prepareLearnerCopies(installed.dir(), user, false);
    QCOMPARE(modeOf(user), mode_t(0700));
    QCOMPARE(modeOf(QDir(user).filePath(QStringLiteral("Recorder.wav"))), mode_t(0600));
}

// A good database is never called damaged for want of room: the message
// says what stopped the write, and the learner's copy is as it was.
void TestLearnerCopies::mergeOntoAFullDiskSaysSo()
{
    Installed installed;
    Records many;
    // 300 sentences, every seventh (i = 0, 7, 14, ...) marked, with sndbegin 100, 200, ... 30000.
    for (int i = 0; i < 300; ++i)
        many.append({QStringLiteral("句子 %1").arg(i), QStringLiteral("Sentence %1.").arg(i), 100 * (i + 1),
                     i % 7 == 0 ? 1 : 0});
    installed.install(many, course({"再见=Bye"}));
    QTemporaryDir user;
    const QString copy = QDir(user.path()).filePath(QStringLiteral("cEnglish.mdb"));
    // The copy is made before the size limit is set, so only the merge runs under it.
    QVERIFY(QFile::copy(installed.folder.dbPath(), copy));
    const QByteArray before = hashOf(copy);

    // SIGXFSZ is ignored so that a write past RLIMIT_FSIZE fails with an error instead of killing
    // the test process.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // The soft limit is 8 * 1024 = 8192 bytes, and the old limit is restored as soon as the merge
    // returns.
    small.rlim_cur = 8 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    QString error;
    const bool merged = mergeNewerDatabase(installed.folder.dbPath(), copy, &error);
    setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY(!merged);
    QVERIFY2(!error.contains(QStringLiteral("not an SQLite database"))
                 && !error.contains(QStringLiteral("move it away")),
             qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("cannot write it: the file-size limit was reached")), qPrintable(error));
    QCOMPARE(hashOf(copy), before);
    // No journal, temporary or set-aside file is left in the user folder.
    QCOMPARE(QDir(user.path()).entryList(QDir::Files), QStringList{QStringLiteral("cEnglish.mdb")});
}

void TestLearnerCopies::readOnlyFolderIsSeen()
{
    QTemporaryDir dir;
    QVERIFY(folderIsWritable(dir.path()));
    // A path that does not exist counts as not writable.
    QVERIFY(!folderIsWritable(dir.filePath(QStringLiteral("missing"))));
    // Permissions do not bind root; the immutable flag does.
    const bool root = ::geteuid() == 0;
    const auto chattr = [&](const char *flag) {
        // chattr is run as a child process and counts as success only when it exits with 0.
        return QProcess::execute(QStringLiteral("chattr"), {QLatin1String(flag), dir.path()}) == 0;
    };
    // Root sets the immutable flag; anyone else removes the owner's write permission, keeping read
    // and search.
    if (root ? !chattr("+i") : !QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner))
        QSKIP("this file system cannot make a folder read-only");
    // The result is kept and the folder restored before any QVERIFY, since a failed QVERIFY
    // returns at once and would leave a folder that QTemporaryDir cannot remove.
    const bool writable = folderIsWritable(dir.path());
    if (root)
        chattr("-i");
    else
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!writable);
    QVERIFY(QDir(dir.path()).isEmpty()); // the trial leaves nothing behind
}

// QTEST_GUILESS_MAIN builds a main on QCoreApplication that runs every test slot in the order they
// are declared.
QTEST_GUILESS_MAIN(TestLearnerCopies)
#include "tst_learnercopies.moc"
