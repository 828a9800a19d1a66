// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// orvalen-course export on the bundled courses: the clips equal those of
// `orvalen-course clip`, subtitles keep the marks, the learner's takes go
// to a teacher, and refusals leave nothing.
#include "app/appcontext.h"
#include "export/exportrun.h"
#include "learner/learnerdb.h"
#include "practice/practicematerial.h"
#include "learner/takefile.h"
#include "learner/takestore.h"
#include "builtcourse.h"
#include "testpaths.h"
#include "learnertake.h"
#include "zipentries.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>
#include <sys/resource.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace orvalen;

namespace {

struct Run {
    int exitCode = -1;
    QString errors;
};

Run tool(const QString &command, const QStringList &args, const std::function<void()> &inChild = {})
{
    QProcess p;
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(QStringLiteral(ORVALEN_COURSE_TOOL), QStringList{command} + args);
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The stable id of a course's row (from 1), as the program keys its sentences.
qint64 sentenceIdOfRow(const QString &code, int row)
{
    qint64 id = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ids"));
        db.setDatabaseName(test::programDir() + QStringLiteral("cEnglish.mdb"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT sentence_id FROM en%1 ORDER BY rowid LIMIT 1 OFFSET %2")
                           .arg(code)
                           .arg(row - 1))
                && q.next())
                id = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ids"));
    return id;
}

std::vector<short> samplesOf(const QString &path)
{
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<short> out(std::size_t(info.frames * info.channels));
    sf_readf_short(f, out.data(), info.frames);
    sf_close(f);
    return out;
}

} // namespace

class TestExportCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // The subtitles of rows 1-3 run from mark to mark, as the course's
    // database holds them.
    void subtitlesKeepTheMarks()
    {
        const QList<int> end = test::builtCourseMarks(QStringLiteral("900"));
        QVERIFY(end.size() >= 3);
        const QString out = m_dir.filePath(QStringLiteral("rows.srt"));
        const Run run = tool(QStringLiteral("export"),
                             {QStringLiteral("--program"), test::programDir(), QStringLiteral("--code"),
                              QStringLiteral("900"), QStringLiteral("--rows"), QStringLiteral("1-3"),
                              QStringLiteral("--format"), QStringLiteral("srt"), QStringLiteral("--out"), out});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString srt = QString::fromUtf8(file.readAll());
        const auto at = [](int units) {
            const int ms = units * 10;
            return QStringLiteral("%1:%2:%3,%4")
                .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
                .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                .arg(ms % 1000, 3, 10, QLatin1Char('0'));
        };
        QVERIFY2(srt.contains(QStringLiteral("1\r\n%1 --> %2\r\n").arg(at(0), at(end[0]))), qPrintable(srt));
        QVERIFY2(srt.contains(QStringLiteral("3\r\n%1 --> %2\r\n").arg(at(end[1]), at(end[2]))), qPrintable(srt));
    }

    // For a teacher: per sentence the model's clip, equal in its samples to
    // what `orvalen-course clip` renders of the row, and the learner's take
    // as FLAC with the same samples; a page that links both.
    void takesForATeacher()
    {
        QTemporaryDir learner;
        {
            // The 900 course's first ids come from its source; the row's
            // key is what the program stores.
            TakeAudio take;
            take.sampleRate = 16000;
            for (int i = 0; i < 8000; ++i)
                take.samples.push_back(std::int16_t(8000 * std::sin(i * 0.05)));
            const qint64 id = sentenceIdOfRow(QStringLiteral("900"), 6);
            QVERIFY(id > 0);
            const test::LearnerTake kept =
                test::addLearnerTake(learner.path(), {QStringLiteral("900"), id}, 6, take, QStringLiteral("t.wav"));
            QVERIFY2(kept.error.isEmpty(), qPrintable(kept.error));
        }
        const QString out = m_dir.filePath(QStringLiteral("lesson.zip"));
        Run run =
            tool(QStringLiteral("export"),
                 {QStringLiteral("--program"), test::programDir(), QStringLiteral("--code"), QStringLiteral("900"),
                  QStringLiteral("--rows"), QStringLiteral("5-6"), QStringLiteral("--format"), QStringLiteral("takes"),
                  QStringLiteral("--learner"), learner.path(), QStringLiteral("--out"), out});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QTemporaryDir unpacked;
        const QStringList names = test::unzipInto(out, unpacked.path());
        QVERIFY2(names.contains(QStringLiteral("index.html")) && names.contains(QStringLiteral("clips/0001-model.mp3"))
                     && names.contains(QStringLiteral("clips/0002-model.mp3"))
                     && names.contains(QStringLiteral("takes/0002-take1.flac")),
                 qPrintable(names.join(u' ')));
        QVERIFY(!names.contains(QStringLiteral("takes/0001-take1.flac")));
        for (const QString &row : {QStringLiteral("5"), QStringLiteral("6")}) {
            const QString clip = m_dir.filePath(QStringLiteral("row%1.mp3").arg(row));
            run = tool(QStringLiteral("clip"),
                       {QStringLiteral("--program"), test::programDir(), QStringLiteral("--code"),
                        QStringLiteral("900"), QStringLiteral("--rows"), row, QStringLiteral("--out"), clip});
            QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
            const std::vector<short> expected = samplesOf(clip);
            QVERIFY(expected.size() > 1000);
            QVERIFY(samplesOf(unpacked.filePath(QStringLiteral("clips/000%1-model.mp3").arg(row.toInt() - 4)))
                    == expected);
        }
        TakeAudio take;
        QString error;
        QVERIFY(readTakeFile(unpacked.filePath(QStringLiteral("takes/0002-take1.flac")), &take, &error));
        QCOMPARE(take.frames(), 8000);
        QFile page(unpacked.filePath(QStringLiteral("index.html")));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        QVERIFY(html.contains(QStringLiteral("src=\"clips/0001-model.mp3\"")));
        QVERIFY(html.contains(QStringLiteral("src=\"takes/0002-take1.flac\"")));
    }

    // The package's clips are `orvalen-course clip`'s of the same rows, a
    // card's sound names its clip, and a second export keeps every GUID.
    void packageClipsAreTheClipCommands()
    {
        const QString out = m_dir.filePath(QStringLiteral("rows.apkg"));
        const QStringList args{QStringLiteral("--program"), test::programDir(),
                               QStringLiteral("--code"),    QStringLiteral("900"),
                               QStringLiteral("--rows"),    QStringLiteral("5-7"),
                               QStringLiteral("--format"),  QStringLiteral("apkg"),
                               QStringLiteral("--out"),     out};
        Run run = tool(QStringLiteral("export"), args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const auto notesOf = [](const QString &apkg, const QString &folder, QMap<QString, QString> *soundToFile) {
            test::unzipInto(apkg, folder);
            QFile mediaFile(QDir(folder).filePath(QStringLiteral("media")));
            mediaFile.open(QIODevice::ReadOnly);
            const QJsonObject media = QJsonDocument::fromJson(mediaFile.readAll()).object();
            for (auto it = media.begin(); it != media.end(); ++it)
                soundToFile->insert(it.value().toString(), QDir(folder).filePath(it.key()));
            QList<QStringList> notes; // guid, then the fields
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("col"));
                db.setDatabaseName(QDir(folder).filePath(QStringLiteral("collection.anki2")));
                if (db.open()) {
                    QSqlQuery q(db);
                    q.exec(QStringLiteral("SELECT guid, flds FROM notes ORDER BY id"));
                    while (q.next())
                        notes << (QStringList{q.value(0).toString()} + q.value(1).toString().split(QChar(0x1f)));
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("col"));
            return notes;
        };
        QTemporaryDir first;
        QMap<QString, QString> files;
        const QList<QStringList> notes = notesOf(out, first.path(), &files);
        QCOMPARE(notes.size(), 3);
        QStringList guids;
        QStringList sounds;
        for (const QStringList &note : notes) {
            static const QRegularExpression sound(QStringLiteral("\\[sound:([^\\]]+)\\]"));
            const QRegularExpressionMatch m = sound.match(note.value(4)); // English, Chinese, Note, Audio
            QVERIFY2(m.hasMatch(), qPrintable(note.join(u'|')));
            sounds << m.captured(1);
            guids << note.first();
        }
        for (int row = 5; row <= 7; ++row) {
            // A clip is named by its sentence, so a card's sound stays its own.
            const QString name = QStringLiteral("orvalen-900-%1.mp3").arg(sentenceIdOfRow(QStringLiteral("900"), row));
            QVERIFY2(sounds.contains(name) && files.contains(name), qPrintable(name));
            const QString clip = m_dir.filePath(QStringLiteral("row%1.mp3").arg(row));
            run =
                tool(QStringLiteral("clip"),
                     {QStringLiteral("--program"), test::programDir(), QStringLiteral("--code"), QStringLiteral("900"),
                      QStringLiteral("--rows"), QString::number(row), QStringLiteral("--out"), clip});
            QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
            const std::vector<short> expected = samplesOf(clip);
            QVERIFY(expected.size() > 1000);
            QVERIFY2(samplesOf(files.value(name)) == expected, qPrintable(name));
        }
        run = tool(QStringLiteral("export"), args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QTemporaryDir second;
        QMap<QString, QString> again;
        QStringList guidsAgain;
        for (const QStringList &note : notesOf(out, second.path(), &again))
            guidsAgain << note.first();
        QCOMPARE(guidsAgain, guids);
    }

    // An imported course's deck is named after it, whatever its name holds,
    // and its clips by its own key.
    void importedCourseDeckKeepsItsName()
    {
        AppContext app;
        app.AppDir = test::programDir();
        PracticeMaterial course = loadBuiltInMaterials(app).front();
        course.key = QStringLiteral("import:3");
        course.title = QStringLiteral("Tom's \"Lesson\" 1/2 <b>");
        course.sentences.resize(2);
        for (PracticeSentence &s : course.sentences)
            s.course = course.key;
        exporting::ExportRequest request;
        request.selection = exporting::wholeMaterial(course);
        request.format = exporting::ExportFormat::Apkg;
        request.out = m_dir.filePath(QStringLiteral("imported.apkg"));
        const exporting::ExportOutcome outcome = exporting::runExport(request, {}, nullptr);
        QVERIFY2(outcome.ok, qPrintable(outcome.problem.english));
        QTemporaryDir unpacked;
        test::unzipInto(request.out, unpacked.path());
        QFile mediaFile(unpacked.filePath(QStringLiteral("media")));
        QVERIFY(mediaFile.open(QIODevice::ReadOnly));
        const QByteArray mediaMap = mediaFile.readAll();
        QCOMPARE(QJsonDocument::fromJson(mediaMap).object().size(), 2);
        QVERIFY2(mediaMap.contains(QStringLiteral("orvalen-import-3-%1.mp3").arg(course.sentences[0].id).toUtf8()),
                 mediaMap.constData());
        QString decks;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("col"));
            db.setDatabaseName(unpacked.filePath(QStringLiteral("collection.anki2")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT decks FROM col")) && q.next());
            decks = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("col"));
        bool named = false;
        const QJsonObject all = QJsonDocument::fromJson(decks.toUtf8()).object();
        for (auto it = all.begin(); it != all.end(); ++it)
            named = named || it.value().toObject().value(QStringLiteral("name")).toString() == course.title;
        QVERIFY2(named, qPrintable(decks));
    }

    void refusesBadRequests_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        const QString p = QStringLiteral("--program");
        QTest::addRow("no format") << QStringList{QStringLiteral("--code"), QStringLiteral("900"),
                                                  QStringLiteral("--out"), QStringLiteral("OUT/a.pdf")}
                                   << 2 << "--format";
        QTest::addRow("unknown format") << QStringList{QStringLiteral("--code"),   QStringLiteral("900"),
                                                       QStringLiteral("--format"), QStringLiteral("doc"),
                                                       QStringLiteral("--out"),    QStringLiteral("OUT/a.doc")}
                                        << 2 << "apkg, pdf";
        QTest::addRow("unknown course") << QStringList{QStringLiteral("--code"),   QStringLiteral("../900"),
                                                       QStringLiteral("--format"), QStringLiteral("pdf"),
                                                       QStringLiteral("--out"),    QStringLiteral("OUT/a.pdf")}
                                        << 2 << "import:ID";
        QTest::addRow("rows and notebook")
            << QStringList{QStringLiteral("--notebook"), QStringLiteral("--rows"), QStringLiteral("1"),
                           QStringLiteral("--format"),   QStringLiteral("pdf"),    QStringLiteral("--out"),
                           QStringLiteral("OUT/a.pdf")}
            << 2 << "do not go together";
        QTest::addRow("rows past the end")
            << QStringList{QStringLiteral("--code"),  QStringLiteral("365"),       QStringLiteral("--rows"),
                           QStringLiteral("1-99999"), QStringLiteral("--format"),  QStringLiteral("html"),
                           QStringLiteral("--out"),   QStringLiteral("OUT/a.html")}
            << 1 << "not among them";
        QTest::addRow("no such folder") << QStringList{QStringLiteral("--code"),   QStringLiteral("900"),
                                                       QStringLiteral("--format"), QStringLiteral("lrc"),
                                                       QStringLiteral("--out"),    QStringLiteral("OUT/missing/a.lrc")}
                                        << 1 << "no such folder";
        QTest::addRow("suffix of another format")
            << QStringList{QStringLiteral("--code"), QStringLiteral("900"),   QStringLiteral("--format"),
                           QStringLiteral("apkg"),   QStringLiteral("--out"), QStringLiteral("OUT/a.zip")}
            << 1 << ".apkg";
        // The bundled courses' notebook is empty until the learner marks a
        // sentence; no learner database is needed to find that out.
        QTest::addRow("an empty notebook")
            << QStringList{QStringLiteral("--notebook"), QStringLiteral("--format"), QStringLiteral("html"),
                           QStringLiteral("--learner"),  QStringLiteral("OUT/none"), QStringLiteral("--out"),
                           QStringLiteral("OUT/a.html")}
            << 1 << "holds no sentences";
        QTest::addRow("an imported course that is not there")
            << QStringList{QStringLiteral("--code"), QStringLiteral("import:999"), QStringLiteral("--format"),
                           QStringLiteral("pdf"),    QStringLiteral("--learner"),  QStringLiteral("OUT"),
                           QStringLiteral("--out"),  QStringLiteral("OUT/a.pdf")}
            << 1 << "learner database";
    }
    void refusesBadRequests()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        QTemporaryDir dir;
        args.replaceInStrings(QStringLiteral("OUT"), dir.path());
        // A program folder of its own with nothing marked: the built one is
        // shared with other tests and with trying the window by hand.
        QTemporaryDir program;
        const QString mdb = program.filePath(QStringLiteral("cEnglish.mdb"));
        QVERIFY(QFile::copy(test::programDir() + QStringLiteral("cEnglish.mdb"), mdb));
        QVERIFY(QFile::link(test::programDir() + QStringLiteral("source"), program.filePath(QStringLiteral("source"))));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unmark"));
            db.setDatabaseName(mdb);
            QVERIFY(db.open());
            for (const QString &table : {QStringLiteral("en900"), QStringLiteral("en365")})
                QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE %1 SET isreaded = 0").arg(table)));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("unmark"));
        const Run run = tool(QStringLiteral("export"),
                             QStringList{QStringLiteral("--program"), program.path() + QLatin1Char('/')} + args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.errors.contains(says), qPrintable(run.errors));
        QVERIFY(entriesOf(dir.path()).isEmpty());
    }

    // Over a file-size limit (a full disk to the program) the transcript
    // fails with a message and leaves nothing, not a cut file.
    void fullDiskLeavesNothing()
    {
        QTemporaryDir dir;
        const Run run = tool(QStringLiteral("export"),
                             {QStringLiteral("--program"), test::programDir(), QStringLiteral("--code"),
                              QStringLiteral("900"), QStringLiteral("--format"), QStringLiteral("pdf"),
                              QStringLiteral("--out"), dir.filePath(QStringLiteral("all.pdf"))},
                             [] {
                                 const rlimit limit{8192, 8192};
                                 setrlimit(RLIMIT_FSIZE, &limit);
                             });
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("nothing was")), qPrintable(run.errors));
        QCOMPARE(entriesOf(dir.path()), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestExportCommand)
#include "tst_exportcommand.moc"
