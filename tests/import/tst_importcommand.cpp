// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// orvalen-course import as the learner runs it: the dry run's table, a
// course added to learner.db in the per-user data folder (XDG_DATA_HOME
// points it into a temporary folder), and refusals that add nothing.

#include "importfixture.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// exitCode stays -1, with empty output, when the tool did not finish normally within tool()'s
// wait, so any expected exit code then fails.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Writes a 44-byte header for 16-bit mono PCM at the given rate, then that many seconds of zero
// samples; data is rate × 2 bytes × seconds, e.g. 400 × 2 × 10800 = 8,640,000 bytes for three
// hours.
bool writeSilentWav(const QString &path, quint32 rate, quint32 seconds)
{
    const quint32 data = rate * 2 * seconds;
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the remaining 36 header bytes plus
    // the data.
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    // Format chunk: size 16, format 1 (PCM), one channel, the rate, a byte rate of rate × 2, block
    // align 2 and 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << rate << rate * 2 << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << data;
    QFile file(path);
    // Returns false if the file cannot be opened or if either write comes up short.
    return file.open(QIODevice::WriteOnly) && file.write(header) == header.size()
           && file.write(QByteArray(qsizetype(data), '\0')) == qsizetype(data);
}

} // namespace

class TestImportCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The fixture and the data folder under m_dir are shared by every test, and Qt Test runs the
    // slots in declaration order, so the learner database carries over from one test to the next.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = orvalen::test::makeImportFixture(m_dir.path());
        QVERIFY2(m_fixture.ok, qPrintable(m_fixture.error));
    }

    void dryRunPrintsTheTable()
    {
        // Without --text the sentences come from the pauses alone, so the table should have one
        // line per spoken sentence.
        const ToolRun run = tool({"import", "--audio", m_fixture.audioPath, "--name", "Pauses", "--dry-run"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), qsizetype(m_fixture.spoken.size()));
        for (const QString &line : lines) {
            // Each line holds five tab-separated fields: start and end first, then a confidence in
            // 0..1, then a field that must read "ok"; the fifth is not checked.
            const QStringList fields = line.split(u'\t');
            QCOMPARE(fields.size(), 5);
            QVERIFY(fields[0].toLongLong() < fields[1].toLongLong());
            QVERIFY(fields[1].toLongLong() % 10 == 0); // on a position unit
            const double confidence = fields[2].toDouble();
            QVERIFY(confidence >= 0.0 && confidence <= 1.0);
            QCOMPARE(fields[3], QStringLiteral("ok"));
        }
        // A dry run writes nothing, and because it runs before addsTheCourse, no learner.db exists
        // yet.
        QVERIFY(!QFile::exists(learnerDb()));
    }

    void addsTheCourse()
    {
        // With --copy the audio is copied in, which the audio_copied column and the existence of
        // the stored path confirm below.
        const ToolRun run = tool({"import", "--audio", m_fixture.audioPath, "--name", "My lesson", "--copy"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The output must contain "(import:1)" for the first course added to this data folder.
        QVERIFY2(run.out.contains(QLatin1String("(import:1)")), qPrintable(run.out));
        {
            // A named connection inside its own block, so that db and query are gone before
            // removeDatabase below; Qt warns when a connection is still in use as it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(learnerDb());
            QVERIFY(db.open());
            QSqlQuery query(db);
            // Returns one row per course, each carrying the total count of imported sentences;
            // exactly one course is expected, with one sentence per spoken sentence.
            QVERIFY(query.exec(QStringLiteral("SELECT name, audio_path, audio_copied, "
                                              "(SELECT COUNT(*) FROM imported_sentence) FROM imported_course")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("My lesson"));
            QVERIFY(QFile::exists(query.value(1).toString()));
            QCOMPARE(query.value(2).toInt(), 1);
            QCOMPARE(query.value(3).toInt(), int(m_fixture.spoken.size()));
            QVERIFY(!query.next());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("textContent"); // written to a file given as --text
        QTest::addColumn<QString>("audio");       // "fixture" or a file name in the folder
        QTest::addColumn<QString>("message");
        QTest::addRow("empty text") << "\n\n"
                                    << "fixture"
                                    << "bad.txt: the text is empty";
        // The seconds field "0x" is on the file's second line, which the message names as
        // bad.txt:2.
        QTest::addRow("broken subtitle") << "1\n00:00:01,000 --> 00:00:0x,000\nHi.\n"
                                         << "fixture"
                                         << "bad.txt:2: broken subtitle time";
        QTest::addRow("not audio") << "Hello."
                                   << "notes.mp3"
                                   << "notes.mp3: cannot decode the audio";
        QTest::addRow("too long") << "Hello."
                                  << "long.wav"
                                  << "long.wav: the audio is longer than 2 h 46 min";
        QTest::addRow("silence") << "Hello."
                                 << "silent.wav"
                                 << "silent.wav: no speech found in the audio";
        // 0.3 s of silence, which the message reports in minutes and seconds as 0:00.30.
        QTest::addRow("a moment") << "Hello."
                                  << "moment.wav"
                                  << "moment.wav: too short to hold a sentence: the audio lasts 0:00.30";
    }

    void refusals()
    {
        QFETCH(QString, textContent);
        QFETCH(QString, audio);
        QFETCH(QString, message);
        // bad.txt is rewritten for each row, so every refusal reads only its own text.
        const QString textPath = QDir(m_dir.path()).filePath(QStringLiteral("bad.txt"));
        QFile text(textPath);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(textContent.toUtf8());
        text.close();
        QString audioPath = m_fixture.audioPath;
        if (audio == u"long.wav") {
            // Three hours of silence at 400 Hz: past the player's limit in 8.6 MB.
            audioPath = QDir(m_dir.path()).filePath(audio);
            QVERIFY(writeSilentWav(audioPath, 400, 3 * 3600));
        } else if (audio == u"silent.wav") {
            audioPath = QDir(m_dir.path()).filePath(audio);
            // The tool's own silence command writes this recording, three seconds long.
            QCOMPARE(tool({"silence", "--out", audioPath, "--seconds", "3"}).exitCode, 0);
        } else if (audio == u"moment.wav") {
            audioPath = QDir(m_dir.path()).filePath(audio);
            QCOMPARE(tool({"silence", "--out", audioPath, "--seconds", "0.3"}).exitCode, 0);
        } else if (audio != u"fixture") {
            // Any other name gets a file of plain text under an audio file name.
            audioPath = QDir(m_dir.path()).filePath(audio);
            QFile notAudio(audioPath);
            QVERIFY(notAudio.open(QIODevice::WriteOnly));
            notAudio.write("this is not a recording");
        }
        // Size before the run; a missing file reads as 0, so the check also holds when no database
        // exists yet.
        const qint64 before = QFileInfo(learnerDb()).size();
        const ToolRun run = tool({"import", "--audio", audioPath, "--text", textPath, "--name", "Bad"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // An unchanged size shows that the refused import added nothing.
        QCOMPARE(QFileInfo(learnerDb()).size(), before);
    }

    // A path given for a file that is a folder is called a folder.
    void aFolderIsNotAFile_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addRow("audio") << "--audio";
        QTest::addRow("text") << "--text";
    }
    void aFolderIsNotAFile()
    {
        QFETCH(QString, option);
        QStringList args{"import", "--audio", m_fixture.audioPath, "--text", m_fixture.textPath,
                         "--name", "Folder",  "--dry-run"};
        // Replaces the value after the chosen option with the data folder's path and leaves every
        // other argument valid.
        args[args.indexOf(option) + 1] = m_dir.path();
        const ToolRun run = tool(args);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(m_dir.path() + QStringLiteral(": a folder, not a file (") + option),
                 qPrintable(run.err));
        // The folder exists, so it must not be reported as a missing file.
        QVERIFY(!run.err.contains(QLatin1String("no such file")));
    }

    // A recording cut off after it was written (half a download) imports
    // what it holds and says where it ends; one cut to its first frames
    // says the same instead of "no speech found".
    void aCutOffRecordingSaysWhereItEnds_data()
    {
        QTest::addColumn<double>("keep"); // the share of the file's bytes left; 0: the first 1000
        QTest::addColumn<int>("exitCode");
        QTest::addRow("cut in half") << 0.5 << 0;
        QTest::addRow("cut to 1000 bytes") << 0.0 << 1;
    }
    void aCutOffRecordingSaysWhereItEnds()
    {
        QFETCH(double, keep);
        QFETCH(int, exitCode);
        const QString whole = QDir(m_dir.path()).filePath(QStringLiteral("whole.mp3"));
        const QString cut = QDir(m_dir.path()).filePath(QStringLiteral("cut.mp3"));
        // Removed first so that each data row works from a freshly encoded whole file.
        QFile::remove(whole);
        QString error;
        QVERIFY2(orvalen::test::writeMp3Of(m_fixture.audioPath, whole, &error), qPrintable(error));
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // keep 0.5 keeps the first half of the bytes; keep 0 keeps only the first 1000.
        out.write(keep > 0 ? bytes.left(qsizetype(double(bytes.size()) * keep)) : bytes.left(1000));
        out.close();

        // The whole file imports without a word of warning.
        const ToolRun wholeRun = tool({"import", "--audio", whole, "--name", "Whole", "--dry-run"});
        QCOMPARE(wholeRun.exitCode, 0);
        QVERIFY2(!wholeRun.err.contains(QLatin1String("ends early")), qPrintable(wholeRun.err));

        const ToolRun run = tool({"import", "--audio", cut, "--name", "Cut", "--dry-run"});
        QCOMPARE(run.exitCode, exitCode);
        // Captures 1 and 2 give where the decoded audio stops, and captures 3 and 4 the length the
        // header gives, each as minutes and seconds.
        const QRegularExpression said(QStringLiteral("the audio ends early, at (\\d+):(\\d\\d\\.\\d\\d) of the "
                                                     "(\\d+):(\\d\\d\\.\\d\\d) its header gives"));
        const QRegularExpressionMatch match = said.match(run.err);
        QVERIFY2(match.hasMatch(), qPrintable(run.err));
        // Turns a minutes-and-seconds pair into seconds: "1:23.45" gives 60 + 23.45 = 83.45.
        const auto seconds = [&](int at) {
            return match.captured(at).toDouble() * 60.0 + match.captured(at + 1).toDouble();
        };
        // The fixture's length in units, divided by 100 to give seconds.
        const double length = double(m_fixture.units) / 100.0;
        QVERIFY2(std::abs(seconds(3) - length) < 0.2, qPrintable(run.err));
        if (keep > 0) {
            // The reported cut must lie within a second of half the fixture's length.
            QVERIFY2(std::abs(seconds(1) - length * keep) < 1.0, qPrintable(run.err));
            QVERIFY(!run.out.isEmpty()); // the sentences before the cut
        } else {
            // The first 1000 bytes hold under 0.2 s, and the tool must explain the cut rather than
            // report that it found no speech.
            QVERIFY2(seconds(1) < 0.2, qPrintable(run.err));
            QVERIFY2(!run.err.contains(QLatin1String("no speech found")), qPrintable(run.err));
        }
    }

    // What the command says holds: the damaged file is neither renamed nor
    // replaced; the program sets it aside at its next start.
    void aDamagedLearnerDatabaseIsLeftAsItIs()
    {
        const QString file = learnerDb();
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        const QString kept = file + QStringLiteral(".kept");
        QFile::remove(kept);
        // An existing learner.db from earlier tests is moved to .kept and is restored before any
        // check, because a failing check returns at once and would otherwise leave the garbage
        // file for the tests that follow.
        QVERIFY(!QFile::exists(file) || QFile::rename(file, kept));
        // 200 repeats of a 22-byte phrase, making 4400 bytes that are no SQLite database.
        const QByteArray garbage = QByteArray("not a database at all ").repeated(200);
        {
            QFile damaged(file);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write(garbage);
        }
        const ToolRun run = tool({"import", "--audio", m_fixture.audioPath, "--name", "After damage"});
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        const QByteArray bytes = after.readAll();
        after.close();
        // Lists any learner.db.damaged-* files; there must be none, because the command sets
        // nothing aside.
        const QStringList asides =
            QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("learner.db.damaged-*")});
        QFile::remove(file);
        if (QFile::exists(kept))
            QFile::rename(kept, file);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QLatin1String("refused, nothing was changed"))
                     && run.err.contains(QLatin1String("learner.db: the file is damaged")),
                 qPrintable(run.err));
        // The damaged file must be byte for byte what was written.
        QCOMPARE(bytes, garbage);
        QCOMPARE(asides, QStringList());
    }

    // A data folder that cannot take the course is told before the audio is
    // even read: here the audio is no recording, and the folder is what the
    // learner hears about.
    void anUnusableDataFolderIsToldFirst()
    {
        QTemporaryDir data;
        // A plain file named orvalen takes the place the data folder needs, so the folder cannot
        // be made.
        QFile blocker(QDir(data.path()).filePath(QStringLiteral("orvalen")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        const QString notAudio = QDir(m_dir.path()).filePath(QStringLiteral("first.mp3"));
        QFile file(notAudio);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is not a recording");
        file.close();
        const ToolRun run = tool({"import", "--audio", notAudio, "--name", "Early"}, data.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("orvalen: cannot make the folder")), qPrintable(run.err));
        // The tool reports the folder and never reaches decoding, so the fake audio's
        // cannot-decode message is absent.
        QVERIFY(!run.err.contains(QStringLiteral("cannot decode")));
    }

private:
    // Where the tool keeps its database when tool() points XDG_DATA_HOME at m_dir/data.
    QString learnerDb() const { return QDir(m_dir.path()).filePath(QStringLiteral("data/orvalen/learner.db")); }

    // Runs the program named by ORVALEN_COURSE_TOOL with XDG_DATA_HOME set to dataHome, or to
    // m_dir/data when dataHome is empty.
    ToolRun tool(const QStringList &args, const QString &dataHome = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"),
                   dataHome.isEmpty() ? QDir(m_dir.path()).filePath(QStringLiteral("data")) : dataHome);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORVALEN_COURSE_TOOL), args);
        ToolRun run;
        // Waits up to five minutes; a timeout or a crash returns the default ToolRun.
        if (!p.waitForFinished(5 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit)
            return run;
        run.exitCode = p.exitCode();
        // Both streams are read after the tool exits and are decoded in the local 8-bit encoding.
        run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(p.readAllStandardError());
        return run;
    }

    // Holds the fixture files and the data folder for all tests, and is removed along with the
    // test object.
    QTemporaryDir m_dir;
    orvalen::test::ImportFixture m_fixture;
};

QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_importcommand.moc"
