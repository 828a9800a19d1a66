// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// orvalen-course clip on the bundled courses: the rows' speech as the
// practice window plays it, the rows as the main window plays them, and bad requests refused with a message and no file.
#include "player/engine/audiodecoder.h"
#include "player/engine/positionunits.h"
#include "builtcourse.h"
#include "testpaths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>
#include <sys/resource.h>

#include <functional>

#include <vector>

using namespace orvalen;

namespace {

// exitCode stays -1 unless the tool exits normally; errors holds everything it wrote to standard
// error.
struct Run {
    int exitCode = -1;
    QString errors;
};

// Runs the tool with "clip" before the given arguments. inChild runs in the child process before
// the tool starts, so limits it sets apply only to the tool. The wait lasts at most 120000 ms,
// which is two minutes.
Run clip(const QStringList &args, const std::function<void()> &inChild = {})
{
    QProcess tool;
    if (inChild)
        tool.setChildProcessModifier(inChild);
    // ORVALEN_COURSE_TOOL is a macro holding the tool's path.
    tool.start(QStringLiteral(ORVALEN_COURSE_TOOL), QStringList{QStringLiteral("clip")} + args);
    tool.waitForFinished(120000);
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromLocal8Bit(tool.readAllStandardError())};
}

// The stored speech of a course's rows, by their end mark: start and end.
QHash<int, QPair<int, int>> speechOf(const QString &code)
{
    // Keyed by the sndbegin column, each value holding the stored start and end of the speech;
    // rows with no speech_end are left out.
    QHash<int, QPair<int, int>> out;
    {
        // The connection lives in an inner block, so its handle is gone before removeDatabase.
        // Otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("speech"));
        db.setDatabaseName(test::programDir() + QStringLiteral("cEnglish.mdb"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // A database that cannot be opened gives an empty table, and the test's contains check
        // then fails.
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT sndbegin, speech_start, speech_end FROM speech_span "
                                     "WHERE course = ? AND speech_end IS NOT NULL"));
            q.addBindValue(code);
            q.exec();
            while (q.next())
                out.insert(q.value(0).toInt(), {q.value(1).toInt(), q.value(2).toInt()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("speech"));
    return out;
}

// The decoder's own samples of [fromUnit, toUnit] of a course's audio, and
// those of a clip file.
bool samplesOfCourse(const QString &code, std::int32_t fromUnit, std::int32_t toUnit, std::vector<std::int16_t> *out,
                     int *rate)
{
    AudioDecoder decoder;
    if (!decoder.open(test::programDir() + QStringLiteral("source/%1.sec").arg(code)))
        return false;
    *rate = decoder.format().sampleRate;
    // framesAtUnit turns course units into frames at the decoder's rate. Taking toUnit + 1 makes
    // the range include the whole last unit.
    const std::int64_t from = framesAtUnit(fromUnit, *rate);
    const std::int64_t frames = framesAtUnit(toUnit + 1, *rate) - from;
    // The buffer holds interleaved samples, frames × channels of them, and starts zeroed.
    out->assign(std::size_t(frames * decoder.format().channels), 0);
    // Fails on a refused seek or a short read, so a partial range is never compared.
    return decoder.seek(from) && decoder.read(out->data(), frames) == frames;
}

std::vector<std::int16_t> samplesOfClip(const QString &path, int *rate)
{
    // The zeroed SF_INFO lets libsndfile fill in the format, rate and frame count when the file is
    // opened for reading.
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f)
        return {};
    // The whole clip is read as interleaved shorts. When the file cannot be opened the vector is
    // empty and *rate is left as it was.
    std::vector<std::int16_t> got(std::size_t(info.frames * info.channels));
    sf_readf_short(f, got.data(), info.frames);
    sf_close(f);
    *rate = info.samplerate;
    return got;
}

} // namespace

class TestClipCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // By default, rows 5 to 7 from 120 ms before row 5's speech to 200 ms
    // after row 7's, the decoder's own samples: the sentences and no dead air.
    void rendersTheSpeechByDefault()
    {
        // end[i] is the end mark of row i + 1, so end[3] ends row 4, end[4] row 5, and end[6] row
        // 7.
        const QList<int> end = test::builtCourseMarks(QStringLiteral("900"));
        const QHash<int, QPair<int, int>> speech = speechOf(QStringLiteral("900"));
        QVERIFY(end.size() >= 7);
        QVERIFY2(speech.contains(end[4]) && speech.contains(end[6]), "rows 5 and 7 have no speech stored");
        const QString out = m_dir.filePath(QStringLiteral("speech.wav"));
        const Run run =
            clip({QStringLiteral("--program"), test::programDir(), QStringLiteral("--code"), QStringLiteral("900"),
                  QStringLiteral("--rows"), QStringLiteral("5-7"), QStringLiteral("--out"), out});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        // One unit is 10 ms here: 12 units make the 120 ms lead-in and 20 the 200 ms tail.
        const std::int32_t from = speech[end[4]].first - 12;
        const std::int32_t to = speech[end[6]].second + 20;
        // The widened range must still lie after the end of row 4 and not past the end of row 7,
        // so the margins never reach into a neighbouring row.
        QVERIFY(from > end[3] && to <= end[6]);
        std::vector<std::int16_t> expected;
        int rate = 0;
        QVERIFY(samplesOfCourse(QStringLiteral("900"), from, to, &expected, &rate));
        int clipRate = 0;
        const std::vector<std::int16_t> got = samplesOfClip(out, &clipRate);
        QCOMPARE(clipRate, rate);
        QCOMPARE(got.size(), expected.size());
        // Equality sample for sample means the tool neither resamples, fades nor pads the speech
        // range.
        QVERIFY(got == expected);
    }

    // With --whole, rows 5 to 7 from the end of row 4 to one unit past the
    // end of row 7, as the main window plays them.
    void rendersTheRowsAsPlayed()
    {
        const QList<int> end = test::builtCourseMarks(QStringLiteral("900"));
        QVERIFY(end.size() >= 7);
        const QString out = m_dir.filePath(QStringLiteral("rows.wav"));
        const Run run = clip({QStringLiteral("--program"), test::programDir(), QStringLiteral("--code"),
                              QStringLiteral("900"), QStringLiteral("--rows"), QStringLiteral("5-7"),
                              QStringLiteral("--whole"), QStringLiteral("--out"), out});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));

        AudioDecoder decoder;
        QVERIFY(decoder.open(test::programDir() + QStringLiteral("source/900.sec")));
        const int rate = decoder.format().sampleRate;
        // The range runs from the end mark of row 4 to one unit past the end mark of row 7, the
        // inclusive form used for the speech range above.
        const std::int64_t from = framesAtUnit(end[3], rate);
        const std::int64_t frames = framesAtUnit(end[6] + 1, rate) - from;
        std::vector<std::int16_t> expected(std::size_t(frames * decoder.format().channels));
        QVERIFY(decoder.seek(from));
        QCOMPARE(decoder.read(expected.data(), frames), frames);

        SF_INFO info{};
        SNDFILE *f = sf_open(QFile::encodeName(out).constData(), SFM_READ, &info);
        QVERIFY(f);
        std::vector<std::int16_t> got(std::size_t(info.frames * info.channels));
        sf_readf_short(f, got.data(), info.frames);
        sf_close(f);
        QCOMPARE(info.samplerate, rate);
        // The frame count must match exactly as well as the samples, so no frame is added or
        // dropped at either edge.
        QCOMPARE(std::int64_t(info.frames), frames);
        QVERIFY(got == expected);
    }

    void slowerAndAsMp3()
    {
        const QString out = m_dir.filePath(QStringLiteral("slow.mp3"));
        const Run run =
            clip({QStringLiteral("--program"), test::programDir(), QStringLiteral("--code"), QStringLiteral("365"),
                  QStringLiteral("--rows"), QStringLiteral("2"), QStringLiteral("--speed"), QStringLiteral("0.8"),
                  QStringLiteral("--whole"), QStringLiteral("--out"), out});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        AudioDecoder decoder;
        QVERIFY2(decoder.open(out), qPrintable(decoder.errorString()));
        const QList<int> end = test::builtCourseMarks(QStringLiteral("365"));
        // Row 2 spans end[0] to end[1] + 1 units. At speed 0.8 the clip lasts 1 / 0.8 times as
        // long: a row of 16000 frames is expected as 20000, and any length within 1% of that
        // passes.
        const double expected = double(framesAtUnit(end[1] + 1 - end[0], decoder.format().sampleRate)) / 0.8;
        QVERIFY(std::abs(double(decoder.lengthFrames()) - expected) < 0.01 * expected);
    }

    // says is text that must appear somewhere in the tool's standard error; some rows give only
    // the option name, others the whole message.
    void refusesBadRequests_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown code") << "800"
                                      << "1"
                                      << "1"
                                      << "a.wav"
                                      << "--code";
        QTest::newRow("row 0") << "900"
                               << "0-2"
                               << "1"
                               << "a.wav"
                               << "--rows";
        QTest::newRow("rows backwards") << "900"
                                        << "7-5"
                                        << "1"
                                        << "a.wav"
                                        << "--rows";
        // Only the row number 901 must appear in the message, not the option name.
        QTest::newRow("row past the table") << "900"
                                            << "899-901"
                                            << "1"
                                            << "a.wav"
                                            << "901";
        QTest::newRow("speed too high") << "900"
                                        << "1"
                                        << "1.6"
                                        << "a.wav"
                                        << "--speed 1.6 is outside 0.5 to 1.5";
        // The message must name the two allowed speeds on either side of the value asked for.
        QTest::newRow("speed between steps")
            << "900"
            << "1"
            << "0.53"
            << "a.wav"
            << "--speed 0.53 is not a step of 0.05: the nearest speeds are 0.5 and 0.55";
        QTest::newRow("speed empty") << "900"
                                     << "1"
                                     << ""
                                     << "a.wav"
                                     << "--speed needs a value";
        QTest::newRow("speed not a number") << "900"
                                            << "1"
                                            << "fast"
                                            << "a.wav"
                                            << "--speed";
        // An output name ending in .ogg is refused and blamed on --out.
        QTest::newRow("another format") << "900"
                                        << "1"
                                        << "1"
                                        << "a.ogg"
                                        << "--out";
        // The output's folder does not exist, and the message must name it.
        QTest::newRow("folder missing") << "900"
                                        << "1"
                                        << "1"
                                        << "missing/a.wav"
                                        << "missing";
    }
    void refusesBadRequests()
    {
        QFETCH(QString, code);
        QFETCH(QString, rows);
        QFETCH(QString, speed);
        QFETCH(QString, out);
        QFETCH(QString, says);
        const QString path = m_dir.filePath(out);
        const Run run =
            clip({QStringLiteral("--program"), test::programDir(), QStringLiteral("--code"), code,
                  QStringLiteral("--rows"), rows, QStringLiteral("--speed"), speed, QStringLiteral("--out"), path});
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.errors.contains(says), qPrintable(run.errors));
        // Neither the asked-for file nor any entry whose name contains ".orvalen-clip" may be
        // left, hidden ones included.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(m_dir.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .filter(QStringLiteral(".orvalen-clip"))
                     .size(),
                 0);
    }

    // The tool must check that --program names an existing folder holding cEnglish.mdb.
    void refusesAMissingProgramFolder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("says");
        QTest::newRow("no such folder") << "nonexist"
                                        << "nonexist: no such folder";
        QTest::newRow("a file") << "file.txt"
                                << "is a file, not a folder";
        QTest::newRow("no database") << "empty"
                                     << "holds no cEnglish.mdb";
    }
    void refusesAMissingProgramFolder()
    {
        QFETCH(QString, program);
        QFETCH(QString, says);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("empty"));
        QFile file(dir.filePath(QStringLiteral("file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString out = dir.filePath(QStringLiteral("a.wav"));
        const Run run =
            clip({QStringLiteral("--program"), dir.filePath(program), QStringLiteral("--code"), QStringLiteral("900"),
                  QStringLiteral("--rows"), QStringLiteral("1"), QStringLiteral("--out"), out});
        // These refusals must give exit code 1 exactly, not just some failing code.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(says), qPrintable(run.errors));
        QVERIFY(!QFile::exists(out));
    }

    // A link named as the output keeps being a link; the clip lands where
    // it points, through a chain of links too.
    void writesThroughALink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("real.wav"));
        // link.wav points to middle.wav, which points to real.wav. real.wav does not exist yet, so
        // the tool must create it through both links.
        QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("middle.wav"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("middle.wav")), dir.filePath(QStringLiteral("link.wav"))));
        const Run run = clip({QStringLiteral("--program"), test::programDir(), QStringLiteral("--code"),
                              QStringLiteral("900"), QStringLiteral("--rows"), QStringLiteral("1"),
                              QStringLiteral("--out"), dir.filePath(QStringLiteral("link.wav"))});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        // Both links must still be links afterwards; a tool that renamed a finished file over the
        // name would replace link.wav with a plain file.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link.wav"))).isSymLink());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("middle.wav"))).isSymLink());
        // Any size over 1000 bytes shows that sound, not just a header, reached the target.
        QVERIFY(QFileInfo(target).size() > 1000);
    }

    // Over a file-size limit the clip fails with a message and leaves
    // nothing behind, instead of being killed half-way.
    void failsCleanlyOverAFileSizeLimit()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("a.wav"));
        const Run run =
            clip({QStringLiteral("--program"), test::programDir(), QStringLiteral("--code"), QStringLiteral("900"),
                  QStringLiteral("--rows"), QStringLiteral("1-3"), QStringLiteral("--out"), out},
                 [] {
                     // Soft and hard limits of 4096 bytes are set in the child. Writing past the
                     // limit normally raises SIGXFSZ, which ends the process, so exit code 1 shows
                     // that the tool catches the failed write.
                     const rlimit limit{4096, 4096};
                     setrlimit(RLIMIT_FSIZE, &limit);
                 });
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("refused")), qPrintable(run.errors));
        // The folder must be completely empty: no partial output and no leftover temporary file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestClipCommand)
#include "tst_clipcommand.moc"
