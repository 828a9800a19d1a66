// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// An upgrade of the courses under a learner who has marks, takes, a log and
// a last place: each stays with its sentence when a sentence is inserted at
// the top or the course is reordered, through the start-up path (the
// learner's copy merged with the newer installed database, then the learner
// database migrated).
#include "learner/learnerdb.h"
#include "learner/learnermigrations.h"
#include "learner/learnersettings.h"
#include "learner/practicelog.h"
#include "learner/takestore.h"
#include "material/coursedb.h"
#include "material/learnercopies.h"
#include "material/rowkeys.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;

namespace {

// A scoped connection of its own to a file.
class Sql {
public:
    explicit Sql(const QString &path) : m_name(QStringLiteral("upgrade-test-%1").arg(++s_serial))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Sql() { QSqlDatabase::removeDatabase(m_name); }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool exec(const QString &sql) const
    {
        QSqlQuery q(db());
        if (!q.exec(sql))
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.isActive();
    }

private:
    static inline int s_serial = 0;
    QString m_name;
};

struct Sentence {
    qint64 id;
    const char *chinese;
    const char *english;
};

const Sentence kHello{1, "你好！", "Hello!"};
const Sentence kNice{2, "很高兴认识你。", "Nice to meet you."};
const Sentence kLong{3, "好久不见！", "Long time no see!"};
const Sentence kMorning{4, "早上好！", "Good morning!"};

// The database as the release before the ids shipped it: no id column.
void writeEditionWithoutIds(const QString &path, const QList<Sentence> &sentences)
{
    Sql sql(path);
    QVERIFY(sql.exec(QStringLiteral("CREATE TABLE en900 (chinese TEXT, english TEXT NULL, sndbegin INTEGER, "
                                    "isreaded INTEGER, note TEXT NULL)")));
    QVERIFY(sql.exec(QStringLiteral("CREATE TABLE en365 (chinese TEXT, english TEXT NULL, sndbegin INTEGER, "
                                    "isreaded INTEGER, note TEXT NULL)")));
    QVERIFY(sql.exec(QStringLiteral("INSERT INTO en365 VALUES ('新年快乐！', 'Happy New Year!', 300, 0, NULL)")));
    int end = 0;
    for (const Sentence &s : sentences)
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO en900 VALUES ('%1', '%2', %3, 0, NULL)")
                             .arg(QString::fromUtf8(s.chinese), QString::fromUtf8(s.english))
                             .arg(end += 300)));
}

// A newer edition as the course tool writes it, with the sentences' ids.
void writeEdition(const QString &path, const QList<Sentence> &sentences)
{
    Courses courses;
    courses[QStringLiteral("365")] = {{QStringLiteral("新年快乐！"), QStringLiteral("Happy New Year!"), 300, {}, 1}};
    int end = 0;
    for (const Sentence &s : sentences)
        courses[QStringLiteral("900")].push_back(
            {QString::fromUtf8(s.chinese), QString::fromUtf8(s.english), end += 300, {}, s.id});
    QFile::remove(path);
    QString error;
    QVERIFY2(writeCourseDatabase(QString(), path, courses, &error), qPrintable(error));
}

// learner.db as the release before the keys left it: schema version 3.
void writeLearnerDbAtVersion3(const QString &folder)
{
    QVERIFY(QDir().mkpath(folder));
    Sql sql(QDir(folder).filePath(QStringLiteral("learner.db")));
    QSqlDatabase db = sql.db();
    for (const LearnerMigration &m : learnerMigrations()) {
        if (m.version > 3)
            break;
        for (const QString &statement : splitSqlStatements(m.sql))
            QVERIFY(sql.exec(statement));
        QString error;
        if (m.apply)
            QVERIFY2(m.apply(db, {}, &error), qPrintable(error));
    }
    QVERIFY(sql.exec(QStringLiteral("PRAGMA user_version = 3")));
}

QStringList markedEnglish(const QString &database)
{
    QString error;
    const std::optional<Courses> courses = readCourses(database, &error);
    QStringList out;
    if (!courses)
        return {error};
    for (const CourseRecord &r : courses->at(QStringLiteral("900")))
        if (r.marked)
            out << r.english;
    return out;
}

// The learner's start before the upgrade: the sentence "Nice to meet you."
// is row 2, marked; it has a take (its file named by course and row, as the
// release before named them), a log entry, and is the last place of the
// course and of the notebook.
struct Learner {
    QTemporaryDir tmp;
    QString program = tmp.filePath(QStringLiteral("program"));
    QString user = tmp.filePath(QStringLiteral("user"));
    QString copy() const { return QDir(user).filePath(QStringLiteral("cEnglish.mdb")); }
    QString takeFile() const { return QDir(user).filePath(QStringLiteral("takes/900-2-20261201-080000-000.flac")); }

    void practiseBeforeUpgrade()
    {
        QVERIFY(QDir().mkpath(program));
        writeEditionWithoutIds(QDir(program).filePath(QStringLiteral("cEnglish.mdb")), {kHello, kNice, kLong});
        QCOMPARE(prepareLearnerCopies(program, user, false).folder, user);
        QVERIFY(Sql(copy()).exec(QStringLiteral("UPDATE en900 SET isreaded = 1 WHERE rowid = 2")));

        writeLearnerDbAtVersion3(user);
        QVERIFY(QDir().mkpath(QDir(user).filePath(QStringLiteral("takes"))));
        QFile take(takeFile());
        QVERIFY(take.open(QIODevice::WriteOnly));
        take.write("the learner's voice");
        take.close();
        Sql sql(QDir(user).filePath(QStringLiteral("learner.db")));
        QVERIFY(
            sql.exec(QStringLiteral("INSERT INTO takes (course, row, path, created, length_ms) VALUES "
                                    "('900', 2, '900-2-20261201-080000-000.flac', '2026-12-01T08:00:00.000Z', 1500)")));
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO practice_log (at, course, row, kind, speed) VALUES "
                                        "('2026-12-01T08:01:00.000Z', '900', 2, 'listen', 1.0)")));
        QVERIFY(sql.exec(
            QStringLiteral("INSERT INTO material_settings (material, last_row) VALUES ('900', 2), ('notebook', 1)")));
    }

    void installNewer(const QList<Sentence> &sentences)
    {
        writeEdition(QDir(program).filePath(QStringLiteral("cEnglish.mdb")), sentences);
    }
};

} // namespace

Q_DECLARE_METATYPE(Sentence)

class TestSentenceKeyUpgrade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ownRecordsStayWithTheirSentence_data()
    {
        QTest::addColumn<QList<Sentence>>("newer");
        QTest::addColumn<int>("newRow"); // where "Nice to meet you." stands then
        QTest::addRow("a sentence inserted at the top") << QList<Sentence>{kMorning, kHello, kNice, kLong} << 3;
        QTest::addRow("the course reordered") << QList<Sentence>{kNice, kLong, kHello} << 1;
    }

    void ownRecordsStayWithTheirSentence()
    {
        QFETCH(QList<Sentence>, newer);
        QFETCH(int, newRow);
        Learner learner;
        learner.practiseBeforeUpgrade();
        learner.installNewer(newer);

        // The start: the copy takes the newer courses, then the learner database opens.
        QCOMPARE(prepareLearnerCopies(learner.program, learner.user, false).folder, learner.user);
        QCOMPARE(markedEnglish(learner.copy()), QStringList{QStringLiteral("Nice to meet you.")});
        QString error;
        const std::optional<Courses> courses = readCourses(learner.copy(), &error);
        QVERIFY2(courses, qPrintable(error));
        QCOMPARE(courses->at(QStringLiteral("900"))[std::size_t(newRow - 1)].id, kNice.id);

        LearnerDb db(learner.user);
        db.setRowKeys(rowKeysOf(learner.copy()));
        const LearnerDbStatus status = db.open();
        QVERIFY2(status.usable(), qPrintable(status.message));
        QCOMPARE(db.schemaVersion(), latestLearnerVersion());

        const SentenceKey nice{QStringLiteral("900"), kNice.id};
        TakeStore takes(db.database(), QDir(learner.user).filePath(QStringLiteral("takes")));
        const QList<TakeInfo> found = takes.takes(nice);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].path, learner.takeFile()); // the file keeps its name and is found
        QVERIFY(!found[0].missing);
        for (const Sentence &other : {kHello, kLong, kMorning})
            QVERIFY(takes.takes({QStringLiteral("900"), other.id}).isEmpty());

        const auto log = PracticeLog(db.database()).entries();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].event.sentence, kNice.id);

        MaterialSettingsStore settings(db.database());
        QCOMPARE(settings.load(QStringLiteral("900")).lastSentence, nice);
        QCOMPARE(settings.load(QStringLiteral("notebook")).lastSentence, nice);

        // A take made now carries the key, under a name that cannot be read as a row.
        const QString path = takes.newTakePath(nice, QDateTime::currentDateTimeUtc());
        QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("900-s2-")), qPrintable(path));
    }

    // A start that cannot read the sentence database leaves the learner
    // database as it was, and the next start does the whole migration.
    void migrationThatCannotPlaceRecordsChangesNothing()
    {
        Learner learner;
        learner.practiseBeforeUpgrade();
        learner.installNewer({kMorning, kHello, kNice, kLong});
        QCOMPARE(prepareLearnerCopies(learner.program, learner.user, false).folder, learner.user);
        {
            LearnerDb db(learner.user);
            db.setRowKeys([](const QString &, int) { return std::optional<SentenceKey>(); });
            const LearnerDbStatus status = db.open();
            QCOMPARE(status.state, LearnerDbStatus::State::Failed);
            QVERIFY(!status.message.isEmpty());
        }
        {
            Sql sql(QDir(learner.user).filePath(QStringLiteral("learner.db")));
            QSqlQuery q(sql.db());
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
            QCOMPARE(q.value(0).toInt(), 3);
            QVERIFY(q.exec(QStringLiteral("SELECT course, row FROM takes")) && q.next());
            QCOMPARE(q.value(1).toInt(), 2);
            QVERIFY(!q.exec(QStringLiteral("SELECT sentence FROM takes"))); // no half-done column
        }
        QVERIFY(QFile::exists(learner.takeFile()));

        LearnerDb db(learner.user);
        db.setRowKeys(rowKeysOf(learner.copy()));
        QVERIFY(db.open().usable());
        TakeStore takes(db.database(), QDir(learner.user).filePath(QStringLiteral("takes")));
        QCOMPARE(takes.takes({QStringLiteral("900"), kNice.id}).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSentenceKeyUpgrade)
#include "tst_sentencekeyupgrade.moc"
