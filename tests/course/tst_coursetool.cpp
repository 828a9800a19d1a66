// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The course tool run as the build runs it: its refusals, the agreement of
// its marks with the audio as FFmpeg decodes it, the table it replaces, the
// silent recording file, and the program folder the build laid out.

#include "courseaudio.h"
#include "decodedaudio.h"
#include "material/coursedb.h"
#include "testpaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

using namespace orvalen::test;
using orvalen::CourseRecord;
using orvalen::Courses;
using orvalen::readCourses;

namespace {

// Marks (sndbegin) and speech spans count hundredths of a second, so the 999999-unit limit in
// refusesBadInput is 9999.99 s, just under 2 h 46 min 40 s.
constexpr int kUnitsPerSecond = 100;
// Near-silence in decoded audio: -54 dBFS, below the soft ends of words and
// above the encoder's noise in a pause.
constexpr float kQuiet = 0.002f;

// A file on a disk that fills up after `room` bytes: writes past it fail as
// a full disk's do.
class FullDisk : public QIODevice {
public:
    // m_room is how many bytes the disk takes. Data written below it is kept and can be read back.
    explicit FullDisk(qint64 room) : m_room(room) {}
    // Not sequential, so pos() gives the offset each readData and writeData works at, and a writer
    // may go back to earlier offsets.
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        // Reads no more than lies between the position and the end of the written data; at or past
        // the end n clamps to 0.
        const qint64 n = std::clamp<qint64>(m_data.size() - pos(), 0, max);
        std::memcpy(data, m_data.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *data, qint64 len) override
    {
        // A write that would end past m_room fails whole, storing nothing. With room 20000, a
        // 1000-byte write at offset 19500 returns -1.
        if (pos() + len > m_room) {
            setErrorString(QString::fromLocal8Bit(std::strerror(ENOSPC)));
            return -1;
        }
        // A write past the current end grows the data to the write's end; a write inside it
        // overwrites in place.
        if (pos() + len > m_data.size())
            m_data.resize(pos() + len);
        std::memcpy(m_data.data() + pos(), data, size_t(len));
        return len;
    }

private:
    QByteArray m_data;
    qint64 m_room;
};

// exitCode stays -1 when the run timed out or did not exit normally.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// `path`, when given, is the tool's whole PATH: the programs it may find.
ToolRun runTool(const QStringList &args, const std::optional<QString> &path = std::nullopt)
{
    QProcess p;
    if (path) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), *path);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(ORVALEN_COURSE_TOOL), args);
    ToolRun run;
    // Up to ten minutes, since a build synthesizes every sentence; on a timeout or a crash no
    // output is read.
    if (!p.waitForFinished(10 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

ToolRun buildCourse(const QString &code, const QString &tsv, const QString &outDir, const QStringList &more = {})
{
    // Extra arguments such as --voice rms follow the required --code, --sentences and --out.
    return runTool(QStringList{QStringLiteral("build"), QStringLiteral("--code"), code, QStringLiteral("--sentences"),
                               tsv, QStringLiteral("--out"), outDir}
                   + more);
}

QByteArray digestOf(const QString &path)
{
    QFile f(path);
    // An empty digest means the file could not be opened. Callers check for it before comparing,
    // because two empty digests would compare equal.
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

// `count` lines of a 59 s recording, their ids from 2 on.
QByteArray minuteLines(int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += QByteArray::number(i + 2) + "\t再见！\tBye!\tminute.wav\n";
    return lines;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are made first. A failing QVERIFY or QCOMPARE here returns from this
    // helper only, while QTest still records the failure for the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A recording: silence, a 440 Hz tone, silence; every channel alike.
void writeToneWav(const QString &path, int rate, int channels, double before, double tone, double after)
{
    // Writes 16-bit PCM WAV through libsndfile. stereo44k at 0.2 + 0.8 + 0.3 s is 8820 + 35280 +
    // 13230 = 57330 frames of 2 interleaved samples.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    QVERIFY2(f, sf_strerror(nullptr));
    // Converts seconds to frames, rounded: 0.45 s at 8000 Hz is 3600 frames.
    const auto n = [rate](double s) { return long(std::lround(s * rate)); };
    // The zero fill is the silence. Only the tone's frames are set, at amplitude 0.5 (about -6
    // dBFS), with the same value on every channel of a frame.
    std::vector<float> frames(size_t(n(before) + n(tone) + n(after)) * size_t(channels), 0.0f);
    for (long i = 0; i < n(tone); ++i)
        for (int c = 0; c < channels; ++c)
            frames[size_t(n(before) + i) * size_t(channels) + size_t(c)] =
                0.5f * float(std::sin(2 * M_PI * 440.0 * double(i) / rate));
    // The frame count is the sample count over the channel count. A 0 s tone, as silent.wav has,
    // writes only silence.
    sf_writef_float(f, frames.data(), sf_count_t(frames.size() / size_t(channels)));
    sf_close(f);
}

// A WAV whose header announces `seconds` of 16-bit mono sound at 8 kHz and
// whose data is a hole in the file: long, yet taking no disk space.
void writeSparseWav(const QString &path, double seconds)
{
    const quint32 rate = 8000;
    // 16-bit mono takes 2 bytes a sample, so 59 s is 944000 data bytes and 10100 s is 161600000,
    // both within quint32.
    const auto dataBytes = quint32(seconds * rate * 2);
    QByteArray h;
    const auto u32 = [&h](quint32 v) {
        for (int i = 0; i < 4; ++i)
            h.append(char(v >> (8 * i)));
    };
    const auto u16 = [&h](quint16 v) {
        h.append(char(v));
        h.append(char(v >> 8));
    };
    // The 44-byte PCM WAV header, little-endian. The RIFF size is 36 plus the data size, which is
    // everything after the first 8 bytes. A 16-byte fmt chunk follows: format 1 (PCM), 1 channel,
    // the rate, rate × 2 bytes a second, block align 2 and 16 bits. Last comes the data chunk's
    // size.
    h.append("RIFF");
    u32(36 + dataBytes);
    h.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    h.append("data");
    u32(dataBytes);
    writeFile(path, h);
    QFile f(path);
    // Growing the file past the header writes none of the announced data. On filesystems with
    // sparse files it takes no blocks and reads as zeros.
    QVERIFY(f.resize(h.size() + dataBytes));
}

// One course record as these tests compare it. The defaulted == compares all four fields, so
// QCOMPARE of two tables checks texts, marks and notebook flags together.
struct Row {
    QString chinese;
    QString english;
    qint64 sndbegin = 0;
    int isreaded = -1;
    bool operator==(const Row &) const = default;
};

// The records of a table in natural order.
std::vector<Row> readTable(const QString &dbFile, const QString &table)
{
    std::vector<Row> rows;
    // Each reader opens its own named, read-only connection and ends it in the inner block before
    // removeDatabase. A file that will not open, or a missing table, gives an empty vector with no
    // error, which the callers' size checks catch.
    const QString name = QStringLiteral("read-") + table;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // The table name is pasted into the SQL text, so callers pass plain names such as
            // en900.
            if (q.exec(QStringLiteral("SELECT chinese, english, sndbegin, isreaded FROM %1 ORDER BY rowid").arg(table)))
                while (q.next())
                    rows.push_back(
                        {q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toInt()});
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// The note column of a table in natural order; a NULL note reads as "<null>".
// One field of every record of a table, in rowid order ("<null>" for NULL).
QStringList fieldOf(const QString &dbFile, const QString &table, const QString &field)
{
    QStringList values;
    const QString name = QStringLiteral("field-") + table;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // field is pasted into the SELECT as written, so it may be an expression.
            // calendarRulesFollowTheSentenceADayCourse reads sentence_id || '=' || rule to get
            // "3=term:冬至".
            if (q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(field, table)))
                while (q.next())
                    values << (q.isNull(0) ? QStringLiteral("<null>") : q.value(0).toString());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

// Reads the note column like fieldOf does, each NULL as "<null>".
QStringList notesOf(const QString &dbFile, const QString &table)
{
    QStringList notes;
    const QString name = QStringLiteral("notes-") + table;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT note FROM %1 ORDER BY rowid").arg(table)))
                while (q.next())
                    notes << (q.isNull(0) ? QStringLiteral("<null>") : q.value(0).toString());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return notes;
}

QStringList indexesOf(const QString &dbFile)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("indexes"));
        db.setDatabaseName(dbFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            // Lists every index as "name ON table", sorted by name; the query runs when
            // constructed. SQLite's automatic indexes for UNIQUE or PRIMARY KEY constraints are
            // listed too, which is how speech_span's appears.
            QSqlQuery q(QStringLiteral("SELECT name || ' ON ' || tbl_name FROM sqlite_master WHERE type = 'index' "
                                       "ORDER BY name"),
                        db);
            while (q.next())
                names << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("indexes"));
    return names;
}

void execSql(const QString &dbFile, const QString &sql)
{
    {
        // A writable connection, used for changes the learner's program would make, such as
        // setting isreaded. A failing statement fails the calling test with SQLite's message.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exec"));
        db.setDatabaseName(dbFile);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("exec"));
}

// Every file under `dir` with a digest of its content.
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    // Walks files only, hidden ones included, through every subfolder, keyed by path relative to
    // dir. Two snapshots are equal only when the same files hold the same bytes. A file that
    // cannot be opened is left out.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(QDir(dir).relativeFilePath(path),
                         QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

void verifyStrictlyRising(const std::vector<Row> &rows)
{
    // Each mark must lie above the one before. The message gives the later record's 1-based number
    // and both marks.
    for (size_t i = 1; i < rows.size(); ++i)
        QVERIFY2(
            rows[i].sndbegin > rows[i - 1].sndbegin,
            qPrintable(
                QStringLiteral("record %1: %2 after %3").arg(i + 1).arg(rows[i].sndbegin).arg(rows[i - 1].sndbegin)));
}

} // namespace

class TestCourseTool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusesBadInput_data();
    void refusesBadInput();
    void refusesForeignDatabaseAndUnknownCode();
    void fullDiskIsNamed();
    void marksAgreeWithDecodedAudio();
    void replacesOnlyItsOwnTable();
    void rebuildKeepsNotebookMarks();
    void updateTakesNewerCoursesKeepsNotebook();
    void calendarRulesFollowTheSentenceADayCourse();
    void writesSilentRecorderWav();
    void programFolderHoldsBothCourses();
    void eachVoiceReadsACourse_data();
    void eachVoiceReadsACourse();
    void alternateTakesTurnsByTopic();
    void noRespellSpeaksAsWritten();
    void missingFestivalNamesPackages_data();
    void missingFestivalNamesPackages();
    void commandLine_data();
    void commandLine();
};

void TestCourseTool::refusesBadInput_data()
{
    // Each row is a course file that a 900 build must refuse. Comment and blank lines count toward
    // the line named.
    QTest::addColumn<QByteArray>("tsv");
    QTest::addColumn<int>("line"); // 0: the message names the file only
    QTest::addColumn<QString>("message");

    const QByteArray good = "1\t你好！\tHello!\n";
    // The columns are id, Chinese, English, recording, note and date rule; one column alone, or a
    // seventh, is refused.
    QTest::newRow("one column") << good + "2\t只有中文\n" << 2 << "wrong column count";
    QTest::newRow("seven columns") << good + "2\t你好！\tHello!\t\tA note.\tlunar:1-1\textra\n"
                                   << 2 << "wrong column count";
    // A rule is kind:value. lunar takes month-day with months 1 to 12, and day 31 is refused; term
    // takes a solar term's name.
    QTest::newRow("date rule of an unknown kind") << good + "2\t再见！\tBye!\t\t说明。\tsolar:1-1\n"
                                                  << 2 << "unknown date rule \"solar:1-1\"";
    QTest::newRow("lunar month 13") << good + "2\t再见！\tBye!\t\t说明。\tlunar:13-1\n"
                                    << 2 << "lunar month 13 in the date rule \"lunar:13-1\" is not between 1 and 12";
    QTest::newRow("lunar day 31") << good + "2\t再见！\tBye!\t\t说明。\tlunar:1-31\n" << 2 << "lunar day 31";
    QTest::newRow("unknown solar term") << good + "2\t再见！\tBye!\t\t说明。\tterm:春节\n"
                                        << 2 << "unknown solar term \"春节\"";
    // last as the day is refused for month 1, while calendarRulesFollowTheSentenceADayCourse
    // builds with lunar:12-last.
    QTest::newRow("last day of the first month") << good + "2\t再见！\tBye!\t\t说明。\tlunar:1-last\n"
                                                 << 2 << "only the twelfth month's last day";
    // A field holding only a space counts as empty.
    QTest::newRow("empty date rule") << good + "2\t再见！\tBye!\t\t说明。\t \n" << 2 << "empty date rule";
    // This rule would pass in course 365; it is refused only because the build is for 900.
    QTest::newRow("date rule in the 900 course") << good + "2\t再见！\tBye!\t\t说明。\tlunar:1-1\n"
                                                 << 2 << "a date rule belongs to the sentence-a-day course (365)";
    QTest::newRow("empty note") << good + "2\t再见！\tBye!\t\t \n" << 2 << "empty note";
    QTest::newRow("empty English") << QByteArray("# 问候\n\n") + "1\t你好！\t  \n" << 3 << "empty English text";
    QTest::newRow("empty Chinese") << good + "2\t你好！\tHello!\n" + "3\t\tHello!\n" << 3 << "empty Chinese text";
    // The trailing tab leaves an empty last column. An empty recording column followed by a note
    // passes in rebuildKeepsNotebookMarks.
    QTest::newRow("empty recording path") << good + "2\t你好！\tHello!\t\n" << 2 << "empty recording path";
    QTest::newRow("missing recording") << good + "2\t再见！\tBye!\tnot-there.wav\n" << 2 << "recording not found";
    QTest::newRow("unreadable recording") << good + "2\t再见！\tBye!\tnotsound.wav\n" << 2 << "cannot read recording";
    QTest::newRow("silent recording") << good + "2\t再见！\tBye!\tsilent.wav\n" << 2 << "is silent";
    // The Chinese column holds bytes that are not UTF-8.
    QTest::newRow("not UTF-8") << good + "2\t\xc4\xe3\xba\xc3\tHello!\n" << 2 << "not valid UTF-8";
    // 59 s recordings with 2 s pauses pass 2 h 46 min at the 164th of them.
    QTest::newRow("course too long") << good + minuteLines(170) << 165 << "longer than 999999 position units";
    // 10100 s is 168 min 20 s, far over the 60 s one recording may last.
    QTest::newRow("recording too long") << good + "2\t你好！\tHello!\n" + "3\t再见！\tBye!\tlong.wav\n"
                                        << 3 << "the recording lasts 168 min 20 s; a sentence may last at most 60 s";
    // 24 copies of the 13-character "Hello there. " make 312 characters ending in a space, and the
    // count expected is 311.
    QTest::newRow("English text too long")
        << good + "2\t你好！\t" + QByteArray("Hello there. ").repeated(24) + "\n"
        << 2 << "the English text has 311 characters; a sentence may have at most 300";
    // 300 × 1024 = 307200 characters; the message gives the full count however long the field is.
    QTest::newRow("300 kB English field") << good + "2\t你好！\t" + QByteArray(300 * 1024, 'a') + "\n"
                                          << 2 << "the English text has 307200 characters";
    // 301 copies of U+597D, one over 300. The count is of characters, not of the 903 UTF-8 bytes
    // they take.
    QTest::newRow("Chinese text too long") << good + "2\t" + QString(301, QChar(0x597D)).toUtf8() + "\tGood.\n"
                                           << 2 << "the Chinese text has 301 characters";
    // The NUL is appended as a char, since inside a literal it would end the string. The message
    // names the code point and the column.
    QTest::newRow("NUL in English") << good + QByteArray("2\t你好！\tHel") + '\0' + "lo!\n"
                                    << 2 << "control character U+0000 in the English text";
    QTest::newRow("bell in Chinese") << good + "2\t你\a好！\tHello!\n"
                                     << 2 << "control character U+0007 in the Chinese text";
    QTest::newRow("bell in the note") << good + "2\t你好！\tHello!\t\t打\a招呼。\n"
                                      << 2 << "control character U+0007 in the note";
    QTest::newRow("bell in the date rule") << good + "2\t你好！\tHello!\t\t打招呼。\tlunar:1-1\a\n"
                                           << 2 << "control character U+0007 in the date rule";
    QTest::newRow("no sentences") << QByteArray("# 只有标题\n\n") << 0 << "no sentences";
    // An absent id, 0, and one not wholly a number (2a) all give the same message.
    QTest::newRow("missing id") << good + "再见！\tBye!\n" << 2 << "missing sentence id";
    QTest::newRow("id zero") << good + "0\t再见！\tBye!\n" << 2 << "missing sentence id";
    QTest::newRow("id not a number") << good + "2a\t再见！\tBye!\n" << 2 << "missing sentence id";
    QTest::newRow("duplicate id") << good + "# 告别\n1\t再见！\tBye!\n"
                                  << 3 << "sentence id 1 is already given on line 1";
    QTest::newRow("id at the next id") << "# next id: 2\n" + good + "2\t再见！\tBye!\n"
                                       << 3 << "sentence id 2 is not below the next id 2 named on line 1";
    QTest::newRow("next id not a number")
        << "# next id: many\n" + good << 1 << "the next id must be a whole number above 0";
}

void TestCourseTool::refusesBadInput()
{
    QFETCH(QByteArray, tsv);
    QFETCH(int, line);
    QFETCH(QString, message);

    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    const QString out = tmp.filePath(QStringLiteral("out"));
    // Every recording a row may name is made before each run: text posing as a WAV, and one second
    // of silence at 16 kHz.
    writeFile(src + QStringLiteral("/notsound.wav"), "this is text, not a sound");
    writeToneWav(src + QStringLiteral("/silent.wav"), 16000, 1, 1.0, 0, 0);
    // The sparse files are made only for the rows naming them. Each announces a long recording
    // while taking no data.
    if (tsv.contains("long.wav"))
        writeSparseWav(src + QStringLiteral("/long.wav"), 10100); // 2 h 48 min
    if (tsv.contains("minute.wav"))
        writeSparseWav(src + QStringLiteral("/minute.wav"), 59);
    writeFile(src + QStringLiteral("/course.tsv"), tsv);
    // An earlier build's output, which a refusal must leave as it is.
    writeFile(out + QStringLiteral("/cEnglish.mdb"), "an earlier database");
    writeFile(out + QStringLiteral("/source/900.sec"), "an earlier course audio");
    // Taken before the build, so the refusal can be shown to change nothing in the output folder.
    const auto before = snapshot(out);

    const QString tsvPath = src + QStringLiteral("/course.tsv");
    const ToolRun run = buildCourse(QStringLiteral("900"), tsvPath, out);
    // Every row is a refusal of the data, which exits with 1.
    QCOMPARE(run.exitCode, 1);
    // Messages read "path:line: message", or "path: message" when line is 0. One stderr line must
    // start with that prefix and hold the message; other lines may come before it.
    const QString where = line > 0 ? QStringLiteral("%1:%2: ").arg(tsvPath).arg(line) : tsvPath + QStringLiteral(": ");
    const QStringList lines = run.err.split(u'\n');
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [&](const QString &l) { return l.startsWith(where) && l.contains(message); }),
             qPrintable(run.err));
    // The earlier output must stay byte for byte, with no file added or removed.
    QCOMPARE(snapshot(out), before);
}

// The encoder writing onto a full disk: the message says so, rather than
// blaming the header that could not be written either.
void TestCourseTool::fullDiskIsNamed()
{
    // 20000 bytes of room.
    FullDisk full(20000);
    QVERIFY(full.open(QIODevice::ReadWrite));
    // The strerror text for ENOSPC in the local encoding, the same string FullDisk sets, so the
    // check does not depend on the system's wording.
    const QString diskFull = QString::fromLocal8Bit(std::strerror(ENOSPC));
    orvalen::course::Mp3Writer mp3;
    QString why;
    // Each step runs only while the ones before succeeded, so why holds the first failure's
    // message. Five seconds of silence at the course rate, then finish, must fail at some step.
    bool ok = mp3.open(full, &why);
    for (int second = 0; ok && second < 5; ++second)
        ok = mp3.writeSilence(orvalen::course::kCourseRate, &why);
    if (ok)
        ok = mp3.finish(&why);
    QVERIFY(!ok);
    QVERIFY2(why.contains(diskFull), qPrintable(why));
    QVERIFY2(!why.contains(QStringLiteral("gapless")), qPrintable(why));
}

void TestCourseTool::refusesForeignDatabaseAndUnknownCode()
{
    QTemporaryDir tmp;
    const QString tsv = tmp.filePath(QStringLiteral("course.tsv"));
    writeFile(tsv, "1\t你好！\tHello!\n");
    const QString out = tmp.filePath(QStringLiteral("out"));
    // A database file of another program left in the folder is not replaced.
    writeFile(out + QStringLiteral("/cEnglish.mdb"), QByteArray("\0\1\0\0Standard Jet DB", 19) + QByteArray(2048, 'x'));
    const auto before = snapshot(out);

    ToolRun run = buildCourse(QStringLiteral("900"), tsv, out);
    QCOMPARE(run.exitCode, 1);
    // The build must refuse, naming the file, and leave the folder as it was.
    QVERIFY2(run.err.contains(out + QStringLiteral("/cEnglish.mdb: not an SQLite database")), qPrintable(run.err));
    QCOMPARE(snapshot(out), before);

    // A number with no course, a table name and text carrying SQL are each refused as unknown
    // codes, with the folder untouched.
    for (const QString &code :
         {QStringLiteral("123"), QStringLiteral("en900"), QStringLiteral("900; DROP TABLE en365")}) {
        run = buildCourse(code, tsv, out);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("unknown course code")), qPrintable(run.err));
        QCOMPARE(snapshot(out), before);
    }
}

void TestCourseTool::marksAgreeWithDecodedAudio()
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/rec"));
    // Recordings at other rates and channel counts, with their own silence
    // around the sound, beside sentences that the voices speak.
    struct Tone {
        const char *file;
        int rate;
        int channels;
        double before, tone, after;
    };
    // One tone at 44.1 kHz stereo with silence on both sides, one at 16 kHz mono with no silence,
    // and a short one at 8 kHz mono between longer silences.
    const Tone tones[] = {{"rec/stereo44k.wav", 44100, 2, 0.2, 0.8, 0.3},
                          {"rec/mono16k.wav", 16000, 1, 0.0, 1.5, 0.0},
                          {"rec/mono8k.wav", 8000, 1, 0.5, 0.45, 1.0}};
    for (const Tone &t : tones)
        writeToneWav(src + QLatin1Char('/') + QLatin1String(t.file), t.rate, t.channels, t.before, t.tone, t.after);
    // Two topics: tones first, then voices. Sentence 4 names its recording by absolute path, while
    // 1 and 2 give paths relative to the course file's folder, so both forms must work.
    const QByteArray tsv = "# 第一组 Tones\n"
                           "1\t一\tOne.\trec/stereo44k.wav\n"
                           "2\t二\tTwo.\trec/mono16k.wav\n"
                           "# 第二组 Voices\n"
                           "3\t你好！\tHello!\n"
                           "4\t三\tThree.\t"
                           + QFile::encodeName(src)
                           + "/rec/mono8k.wav\n"
                             "5\t我很好，谢谢。你呢？\tI'm fine, thanks. And you?\n";
    writeFile(src + QStringLiteral("/course.tsv"), tsv);

    const QString out = tmp.filePath(QStringLiteral("out"));
    const ToolRun run = buildCourse(QStringLiteral("900"), src + QStringLiteral("/course.tsv"), out);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    const std::vector<Row> rows = readTable(out + QStringLiteral("/cEnglish.mdb"), QStringLiteral("en900"));
    // Five records in file order, none marked in the notebook (isreaded 0).
    QCOMPARE(int(rows.size()), 5);
    QCOMPARE(rows[0].chinese, QStringLiteral("一"));
    QCOMPARE(rows[4].english, QStringLiteral("I'm fine, thanks. And you?"));
    for (const Row &r : rows)
        QCOMPARE(r.isreaded, 0);
    verifyStrictlyRising(rows);

    DecodedAudio audio;
    QString error;
    // The course audio is source/900.sec and must decode as MP3.
    QVERIFY2(decodeAudio(out + QStringLiteral("/source/900.sec"), true, &audio, &error), qPrintable(error));
    QCOMPARE(audio.codec, QStringLiteral("mp3"));
    // Samples per unit: at 44100 Hz a unit is 441 samples.
    const long long unit = audio.rate / kUnitsPerSecond;
    // Both the decoded samples and the duration in the header (headerSeconds × 100 units) must
    // reach the last mark.
    QVERIFY2((long long)audio.samples.size() >= rows.back().sndbegin * unit, "the audio ends before the last mark");
    QVERIFY(audio.headerSeconds * kUnitsPerSecond >= double(rows.back().sndbegin));

    // Each mark stands the lead (150 ms) before the next sentence's first
    // sound (before the file's end for the last), after a pause of nearly
    // two seconds: the pause for repeating follows its sentence, and a
    // sentence played from mark to mark starts at once. A voice's soft start
    // brings the mark closer, never into the sound; the tones start hard.
    // The encoder's delay, were it not removed, would move every pause about
    // seven units late.
    std::vector<QuietRun> pauses;
    const double lead = 0.15 * audio.rate;
    const bool beforeTone[] = {true, false, true, false, true}; // the next sentence is a tone, or the file ends
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row &r = rows[k];
        const long long at = r.sndbegin * unit;
        // The quiet run holding the mark, by the kQuiet threshold.
        const QuietRun pause = quietRunAround(audio.samples, at, kQuiet);
        // At 44100 Hz this demands 2 × 44100 − 6615 − 441 = 81144 samples, about 1.84 s, of quiet
        // before the mark.
        QVERIFY2(at - pause.begin >= 2 * audio.rate - lead - unit,
                 qPrintable(
                     QStringLiteral("%1: no pause of two seconds before the mark %2").arg(r.english).arg(r.sndbegin)));
        const double after = double(pause.end - at);
        // When a tone or the file's end follows, the quiet must end within 2 units of the lead
        // after the mark: 6615 ± 882 samples at 44100 Hz. Before a voice it may end sooner, but
        // not before the mark.
        QVERIFY2(beforeTone[k] ? std::fabs(after - lead) <= 2.0 * double(unit)
                               : after >= 0 && after <= lead + 2.0 * double(unit),
                 qPrintable(QStringLiteral("%1: %2 units of silence after the mark %3, not 15")
                                .arg(r.english)
                                .arg(after / double(unit))
                                .arg(r.sndbegin)));
        pauses.push_back(pause);
    }
    // The recordings keep their length through resampling: the sound between
    // two pauses lasts as long as the tone (give or take the encoder's smear).
    const int toneRows[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        const int k = toneRows[i];
        const long long begin = k == 0 ? quietRunAround(audio.samples, 0, kQuiet).end : pauses[size_t(k - 1)].end;
        const double heard = double(pauses[size_t(k)].begin - begin) / audio.rate;
        QVERIFY2(std::fabs(heard - tones[i].tone) <= 0.03,
                 qPrintable(
                     QStringLiteral("%1: heard %2 s of a %3 s tone").arg(tones[i].file).arg(heard).arg(tones[i].tone)));
    }
    // Each sentence's speech, stored beside the marks, is where the decoded
    // audio sounds, to within 30 ms at either end.
    QString why;
    // readCourses reads the database as the program does, and the records of "900" must line up
    // one to one with en900's rows.
    const std::optional<Courses> courses = readCourses(out + QStringLiteral("/cEnglish.mdb"), &why);
    QVERIFY2(courses, qPrintable(why));
    const std::vector<CourseRecord> &records = courses->at(QStringLiteral("900"));
    QCOMPARE(records.size(), rows.size());
    for (size_t k = 0; k < records.size(); ++k) {
        const CourseRecord &r = records[k];
        QVERIFY2(r.speechFound(), qPrintable(r.english + QStringLiteral(": no speech stored: ") + r.speechProblem));
        // The same sound bounds as the tone check, applied to every record, voices included.
        const long long soundStart = k == 0 ? quietRunAround(audio.samples, 0, kQuiet).end : pauses[k - 1].end;
        const long long soundEnd = pauses[k].begin;
        QVERIFY2(std::fabs(double(r.speechStart * unit - soundStart)) <= 0.03 * audio.rate,
                 qPrintable(QStringLiteral("%1: speech stored from %2, heard from %3 units")
                                .arg(r.english)
                                .arg(r.speechStart)
                                .arg(double(soundStart) / double(unit))));
        QVERIFY2(std::fabs(double(r.speechEnd * unit - soundEnd)) <= 0.03 * audio.rate,
                 qPrintable(QStringLiteral("%1: speech stored to %2, heard to %3 units")
                                .arg(r.english)
                                .arg(r.speechEnd)
                                .arg(double(soundEnd) / double(unit))));
    }
}

void TestCourseTool::replacesOnlyItsOwnTable()
{
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("out"));
    const QString db = out + QStringLiteral("/cEnglish.mdb");
    const QString a = tmp.filePath(QStringLiteral("a.tsv"));
    const QString b = tmp.filePath(QStringLiteral("b.tsv"));
    const QString c = tmp.filePath(QStringLiteral("c.tsv"));
    // c's one sentence has id 3 under a heading.
    writeFile(a, "1\t早上好！\tGood morning!\n2\t晚安！\tGood night!\n");
    writeFile(b, "1\t谢谢！\tThank you!\n2\t不客气。\tYou're welcome.\n");
    writeFile(c, "# 新的一组\n3\t对不起。\tSorry.\n");

    // Both courses are built into the same database and audio folder.
    QCOMPARE(buildCourse(QStringLiteral("365"), a, out).exitCode, 0);
    QCOMPARE(buildCourse(QStringLiteral("900"), b, out).exitCode, 0);
    // The learner's notebook mark in the other course must survive.
    execSql(db, QStringLiteral("UPDATE en365 SET isreaded = 1 WHERE chinese = '晚安！'"));
    const std::vector<Row> en365 = readTable(db, QStringLiteral("en365"));
    QCOMPARE(int(en365.size()), 2);
    QCOMPARE(en365[1].isreaded, 1);
    // The other course's audio digest, taken before the rebuild.
    const QByteArray audio365 = snapshot(out).value(QStringLiteral("source/365.sec"));

    // Rebuilding 900 from c must leave en365 with its rows and mark and 365.sec unchanged, with
    // en900 holding only c's unmarked sentence.
    const ToolRun run = buildCourse(QStringLiteral("900"), c, out);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(readTable(db, QStringLiteral("en365")), en365);
    const std::vector<Row> en900 = readTable(db, QStringLiteral("en900"));
    QCOMPARE(int(en900.size()), 1);
    QCOMPARE(en900[0].chinese, QStringLiteral("对不起。"));
    QCOMPARE(en900[0].isreaded, 0);
    // One index per course table on chinese, plus SQLite's automatic one for speech_span, and no
    // other.
    QCOMPARE(indexesOf(db),
             QStringList({QStringLiteral("en365_chinese ON en365"), QStringLiteral("en900_chinese ON en900"),
                          QStringLiteral("sqlite_autoindex_speech_span_1 ON speech_span")}));
    const auto after = snapshot(out);
    QCOMPARE(after.value(QStringLiteral("source/365.sec")), audio365);
    // Exactly the database and the two audio files, so no temporary file stays behind.
    QCOMPARE(QStringList(after.keys()), QStringList({QStringLiteral("cEnglish.mdb"), QStringLiteral("source/365.sec"),
                                                     QStringLiteral("source/900.sec")}));
}

void TestCourseTool::rebuildKeepsNotebookMarks()
{
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("out"));
    const QString db = out + QStringLiteral("/cEnglish.mdb");
    const QString first = tmp.filePath(QStringLiteral("first.tsv"));
    const QString second = tmp.filePath(QStringLiteral("second.tsv"));
    writeFile(first, "1\t早上好！\tGood morning!\n2\t晚安！\tGood night!\n3\t谢谢！\tThanks!\n");
    // The course is edited: a sentence goes, one is added, a marked one stays,
    // and two get usage notes (the spoken one with its recording column empty).
    writeFile(second, "4\t新句子。\tA new one.\n2\t晚安！\tGood night, sleep well!\t\t睡前说。\n"
                      "3\t谢谢！\tThanks!\t\t口语，比 Thank you 随意。\n");

    // Sentences 1 and 2 are marked. The second edition drops 1, puts the new 4 first and rewords
    // 2's English.
    QCOMPARE(buildCourse(QStringLiteral("900"), first, out).exitCode, 0);
    execSql(db, QStringLiteral("UPDATE en900 SET isreaded = 1 WHERE chinese IN ('早上好！', '晚安！')"));
    const ToolRun run = buildCourse(QStringLiteral("900"), second, out);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    // Records follow the second file's line order: 4, 2, 3. Sentence 2 keeps its mark although its
    // English changed, so the mark follows the sentence, not its English text; sentence 1 leaves
    // with its mark.
    const std::vector<Row> rows = readTable(db, QStringLiteral("en900"));
    QCOMPARE(int(rows.size()), 3);
    QCOMPARE(rows[0].isreaded, 0); // new
    QCOMPARE(rows[1].isreaded, 1); // still in the course, still marked
    QCOMPARE(rows[2].isreaded, 0); // never marked
    QCOMPARE(rows[1].english, QStringLiteral("Good night, sleep well!"));
    // Sentence 4's line has no note column, so its note is NULL.
    QCOMPARE(notesOf(db, QStringLiteral("en900")), QStringList({QStringLiteral("<null>"), QStringLiteral("睡前说。"),
                                                                QStringLiteral("口语，比 Thank you 随意。")}));
    // Each sentence keeps the id its line gives it, wherever the line moved.
    QCOMPARE(fieldOf(db, QStringLiteral("en900"), QStringLiteral("sentence_id")),
             QStringList({QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("3")}));
}

void TestCourseTool::updateTakesNewerCoursesKeepsNotebook()
{
    QTemporaryDir tmp;
    const QString newer = tmp.filePath(QStringLiteral("newer"));
    const QString program = tmp.filePath(QStringLiteral("program"));
    const QString db = program + QStringLiteral("/cEnglish.mdb");
    const QString tsv = tmp.filePath(QStringLiteral("course.tsv"));
    // update takes the courses of a built database into the program folder's database. The lambda
    // reruns it on whatever newer holds at the time.
    const auto update = [&] {
        return runTool({QStringLiteral("update"), QStringLiteral("--from"), newer + QStringLiteral("/cEnglish.mdb"),
                        QStringLiteral("--out"), program});
    };
    writeFile(tsv, "1\t早上好！\tGood morning!\n2\t晚安！\tGood night!\n");
    // newer holds en900 with sentences 1 and 2; the program folder does not exist yet.
    QCOMPARE(buildCourse(QStringLiteral("900"), tsv, newer).exitCode, 0);

    // A missing database is made.
    ToolRun run = update();
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The report names the table taken and its count, and the copy matches the built table record
    // for record.
    QVERIFY2(run.out.contains(QStringLiteral("took en900 (2 sentences)")), qPrintable(run.out));
    QCOMPARE(readTable(db, QStringLiteral("en900")),
             readTable(newer + QStringLiteral("/cEnglish.mdb"), QStringLiteral("en900")));

    // The learner marks; a newer version changes one sentence's English and adds one.
    execSql(db, QStringLiteral("UPDATE en900 SET isreaded = 1"));
    // en365 is made by hand without a sentence_id column, standing for a course the newer database
    // lacks.
    execSql(db,
            QStringLiteral("CREATE TABLE en365 (chinese TEXT, english TEXT NULL, sndbegin INTEGER, isreaded INTEGER)"));
    execSql(db, QStringLiteral("INSERT INTO en365 VALUES ('你好', 'Hi', 100, 1)"));
    // The new edition adds 3, rewords 2 and drops 1.
    writeFile(tsv, "3\t新句子。\tA new one.\n2\t晚安！\tGood night, sleep well!\n");
    QCOMPARE(buildCourse(QStringLiteral("900"), tsv, newer).exitCode, 0);
    run = update();
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const std::vector<Row> rows = readTable(db, QStringLiteral("en900"));
    QCOMPARE(int(rows.size()), 2);
    // After the update, the new 3 comes first unmarked, the reworded 2 keeps its mark, 1 is gone,
    // and en365 is left.
    QCOMPARE(rows[0].isreaded, 0); // new
    QCOMPARE(rows[1].english, QStringLiteral("Good night, sleep well!"));
    QCOMPARE(rows[1].isreaded, 1);                                   // still in the course, still marked
    QCOMPARE(int(readTable(db, QStringLiteral("en365")).size()), 1); // a course the newer one lacks stays
    QCOMPARE(fieldOf(db, QStringLiteral("en900"), QStringLiteral("sentence_id")),
             QStringList({QStringLiteral("3"), QStringLiteral("2")}));
    // The program folder's database had a table without ids: that edition is
    // kept for the learner's records that name its rows.
    QCOMPARE(fieldOf(db + QStringLiteral(".before-ids"), QStringLiteral("en365"), QStringLiteral("chinese")),
             QStringList{QStringLiteral("你好")});

    // Not a database: refused, nothing changed.
    const QByteArray before = [&] {
        QFile f(db);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // 2048 bytes of x as the newer database, which is not an SQLite file.
    writeFile(newer + QStringLiteral("/cEnglish.mdb"), QByteArray(2048, 'x'));
    run = update();
    // Refused with exit code 1, and the program folder's database keeps every byte.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("refused, nothing was changed")), qPrintable(run.err));
    QFile f(db);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// The date rules go into a table of their own, reach the program folder with
// the course, and an edition without a rule takes the old rule away.
void TestCourseTool::calendarRulesFollowTheSentenceADayCourse()
{
    QTemporaryDir tmp;
    const QString newer = tmp.filePath(QStringLiteral("newer"));
    const QString program = tmp.filePath(QStringLiteral("program"));
    const QString tsv = tmp.filePath(QStringLiteral("365.tsv"));
    // Each rule is read as "id=rule", for example "3=term:冬至".
    const QString rulesField = QStringLiteral("sentence_id || '=' || rule");
    const QString table = QStringLiteral("sentence_calendar");
    // The ids run 1, 7, 3, 4. Sentence 1 has no rule, and 4 has a rule with an empty note column.
    writeFile(tsv, "1\t新年快乐！\tHappy New Year!\n"
                   "7\t今天重阳节。\tIt's the Double Ninth Festival.\t\t农历九月初九。\tlunar:9-9\n"
                   "3\t今天冬至。\tIt's the winter solstice.\t\t冬至吃饺子。\tterm:冬至\n"
                   "4\t今晚守岁。\tWe're staying up tonight.\t\t\tlunar:12-last\n");
    ToolRun run = buildCourse(QStringLiteral("365"), tsv, newer);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The rules come back in id order 3, 4, 7, not in the file's order 7, 3, 4.
    const QStringList rules = {QStringLiteral("3=term:冬至"), QStringLiteral("4=lunar:12-last"),
                               QStringLiteral("7=lunar:9-9")};
    QCOMPARE(fieldOf(newer + QStringLiteral("/cEnglish.mdb"), table, rulesField), rules);
    // A rule without a note leaves the note empty.
    QCOMPARE(notesOf(newer + QStringLiteral("/cEnglish.mdb"), QStringLiteral("en365")).last(),
             QStringLiteral("<null>"));

    const auto update = [&] {
        return runTool({QStringLiteral("update"), QStringLiteral("--from"), newer + QStringLiteral("/cEnglish.mdb"),
                        QStringLiteral("--out"), program});
    };
    run = update();
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The update carries the rules table into the program folder's database as built.
    QCOMPARE(fieldOf(program + QStringLiteral("/cEnglish.mdb"), table, rulesField), rules);

    // Building the other course leaves the rules alone; a new edition of this
    // one without the solar term drops it.
    const QString other = tmp.filePath(QStringLiteral("900.tsv"));
    writeFile(other, "1\t你好！\tHello!\n");
    // Building 900 into the same database leaves the 365 rules as they were.
    QCOMPARE(buildCourse(QStringLiteral("900"), other, newer).exitCode, 0);
    QCOMPARE(fieldOf(newer + QStringLiteral("/cEnglish.mdb"), table, rulesField), rules);
    // The new edition drops sentence 4 and 3's rule. After the update only 7's rule remains, so
    // update replaces the rules rather than adding to them.
    writeFile(tsv, "1\t新年快乐！\tHappy New Year!\n"
                   "7\t今天重阳节。\tIt's the Double Ninth Festival.\t\t农历九月初九。\tlunar:9-9\n"
                   "3\t今天冬至。\tIt's the winter solstice.\t\t冬至吃饺子。\n");
    QCOMPARE(buildCourse(QStringLiteral("365"), tsv, newer).exitCode, 0);
    run = update();
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(fieldOf(program + QStringLiteral("/cEnglish.mdb"), table, rulesField),
             QStringList{QStringLiteral("7=lunar:9-9")});
}

void TestCourseTool::writesSilentRecorderWav()
{
    QTemporaryDir tmp;
    // program/ does not exist, so the tool must make the folder.
    const QString path = tmp.filePath(QStringLiteral("program/Recorder.wav"));
    const ToolRun run = runTool({QStringLiteral("silence"), QStringLiteral("--out"), path});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    QVERIFY2(f, sf_strerror(nullptr));
    // 16-bit PCM mono, one second long, so the frame count equals the rate, whatever rate it is.
    QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QCOMPARE(info.channels, 1);
    QCOMPARE(info.frames, sf_count_t(info.samplerate)); // one second
    // The buffer is filled with 1, so any slot the read did not write fails the all-zero check;
    // the one extra slot is dropped before that check.
    std::vector<short> samples(size_t(info.frames) + 1, 1);
    QCOMPARE(sf_readf_short(f, samples.data(), info.frames), info.frames);
    sf_close(f);
    samples.pop_back();
    QVERIFY(std::all_of(samples.begin(), samples.end(), [](short s) { return s == 0; }));

    // FFmpeg, which the recorder's player uses, reads it too.
    DecodedAudio decoded;
    QString error;
    QVERIFY2(decodeAudio(path, true, &decoded, &error), qPrintable(error));
    // FFmpeg's decode gives as many samples as libsndfile has frames.
    QCOMPARE(qsizetype(decoded.samples.size()), qsizetype(info.frames));
}

void TestCourseTool::programFolderHoldsBothCourses()
{
    // Reads the folder made by the program_folder target; programDir() ends with a separator,
    // since names are appended to it directly.
    const QString dir = programDir();
    const QString db = dir + QStringLiteral("cEnglish.mdb");
    QVERIFY2(QFile::exists(db), qPrintable(db + QStringLiteral(" is missing: build the target program_folder")));
    // The same indexes a build makes, one for each course table and speech_span's automatic one.
    QCOMPARE(indexesOf(db),
             QStringList({QStringLiteral("en365_chinese ON en365"), QStringLiteral("en900_chinese ON en900"),
                          QStringLiteral("sqlite_autoindex_speech_span_1 ON speech_span")}));
    // Each course must have records with rising marks, and MP3 audio whose header duration reaches
    // the last mark.
    for (const QString &code : {QStringLiteral("365"), QStringLiteral("900")}) {
        const std::vector<Row> rows = readTable(db, QStringLiteral("en") + code);
        QVERIFY2(!rows.empty(), qPrintable(code));
        verifyStrictlyRising(rows);
        DecodedAudio audio;
        QString error;
        QVERIFY2(decodeAudio(dir + QStringLiteral("source/%1.sec").arg(code), false, &audio, &error),
                 qPrintable(error));
        QCOMPARE(audio.codec, QStringLiteral("mp3"));
        QVERIFY2(
            audio.headerSeconds * kUnitsPerSecond >= double(rows.back().sndbegin),
            qPrintable(
                QStringLiteral("%1: %2 s, last mark %3").arg(code).arg(audio.headerSeconds).arg(rows.back().sndbegin)));
    }
    DecodedAudio recorder;
    QString error;
    // Recorder.wav must decode to some samples.
    QVERIFY2(decodeAudio(dir + QStringLiteral("Recorder.wav"), true, &recorder, &error), qPrintable(error));
    QVERIFY(!recorder.samples.empty());

    // The help and knowledge pages are copied as they stand in the sources.
    for (const QString &folder : {QStringLiteral("help"), QStringLiteral("about")}) {
        const QString source = sourceDir() + QStringLiteral("/data/") + folder;
        const auto expected = snapshot(source);
        const auto copied = snapshot(dir + folder);
        // Every file under data/help and data/about must be copied with the same bytes; extra
        // files in the copy are not checked.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(copied.value(it.key()) == it.value(), qPrintable(folder + QLatin1Char('/') + it.key()));
    }
}

void TestCourseTool::eachVoiceReadsACourse_data()
{
    QTest::addColumn<QString>("voice");
    // alternate plus each voice the tool accepts by name, all building the same two-topic course.
    for (const char *voice : {"alternate", "slt-hts", "slt", "rms", "awb", "kal", "kal16"})
        QTest::newRow(voice) << QString::fromLatin1(voice);
}

void TestCourseTool::eachVoiceReadsACourse()
{
    QFETCH(QString, voice);
    QTemporaryDir tmp;
    const QString tsv = tmp.filePath(QStringLiteral("course.tsv"));
    writeFile(tsv, "# 问候 Greetings\n1\t你好！\tHello!\n# 告别 Goodbye\n2\t明天见。\tSee you tomorrow.\n");
    const QString out = tmp.filePath(QStringLiteral("out"));
    const ToolRun run = buildCourse(QStringLiteral("900"), tsv, out, {QStringLiteral("--voice"), voice});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const std::vector<Row> rows = readTable(out + QStringLiteral("/cEnglish.mdb"), QStringLiteral("en900"));
    QCOMPARE(rows.size(), size_t(2));
    verifyStrictlyRising(rows);
    // Only a course read other than the courses' own way says who read it.
    QCOMPARE(run.out.contains(QStringLiteral("read by ") + voice), voice != QStringLiteral("alternate"));
}

// The courses' own voices: the first topic and every second one after it is
// Festival's, the others flite's rms. The same speech gives the same file.
void TestCourseTool::alternateTakesTurnsByTopic()
{
    QTemporaryDir tmp;
    // A half-second tone for the second file's first topic, so the voices differ only in its
    // second topic.
    writeToneWav(tmp.filePath(QStringLiteral("tone.wav")), 16000, 1, 0.0, 0.5, 0.0);
    const QString firstTopic = tmp.filePath(QStringLiteral("first.tsv"));
    writeFile(firstTopic, "1\t你好！\tHello!\n2\t明天见。\tSee you tomorrow.\n");
    const QString secondTopic = tmp.filePath(QStringLiteral("second.tsv"));
    writeFile(secondTopic, "# 一\n1\t一\tOne.\ttone.wav\n# 二\n2\t你好！\tHello!\n");

    int n = 0;
    // Each build gets its own folder (out0, out1, ...), and a failed build gives an empty digest.
    const auto audioOf = [&](const QString &tsv, const QString &voice) {
        const QString out = tmp.filePath(QStringLiteral("out%1").arg(n++));
        const ToolRun run = buildCourse(QStringLiteral("900"), tsv, out, {QStringLiteral("--voice"), voice});
        return run.exitCode == 0 ? digestOf(out + QStringLiteral("/source/900.sec")) : QByteArray();
    };
    // With one topic, alternate gives the same bytes as slt-hts.
    const QByteArray first = audioOf(firstTopic, QStringLiteral("alternate"));
    QVERIFY(!first.isEmpty());
    QCOMPARE(first, audioOf(firstTopic, QStringLiteral("slt-hts")));
    // Two topics: the tone, then a topic alternate gives to rms. So the file equals the rms build
    // byte for byte and differs from slt-hts.
    const QByteArray second = audioOf(secondTopic, QStringLiteral("alternate"));
    QVERIFY(!second.isEmpty());
    QCOMPARE(second, audioOf(secondTopic, QStringLiteral("rms")));
    QVERIFY(second != audioOf(secondTopic, QStringLiteral("slt-hts")));
}

// Without the respellings the course sounds as if there were no
// pronunciation.tsv; the text the learner reads is the same either way.
void TestCourseTool::noRespellSpeaksAsWritten()
{
    QTemporaryDir tmp;
    const QByteArray course = "1\t你好，王女士。\tHello, Ms. Wang.\n";
    writeFile(tmp.filePath(QStringLiteral("listed/course.tsv")), course);
    // The lexicon respells only the spoken Ms. and Wang; the stored English stays as written.
    writeFile(tmp.filePath(QStringLiteral("listed/pronunciation.tsv")), "Ms.\tMiz\nWang\tWahng\n");
    writeFile(tmp.filePath(QStringLiteral("bare/course.tsv")), course);

    // Builds with rms, so only respelling can differ. Folders are named by source folder and
    // option count so no two builds share one. The lambda returns the audio digest when the build
    // passed and en900 holds the text as written, otherwise empty.
    const auto build = [&](const QString &folder, const QStringList &more) {
        const QString out = tmp.filePath(folder + QStringLiteral("-out%1").arg(more.size()));
        const ToolRun run = buildCourse(QStringLiteral("900"), tmp.filePath(folder + QStringLiteral("/course.tsv")),
                                        out, QStringList{QStringLiteral("--voice"), QStringLiteral("rms")} + more);
        const std::vector<Row> rows = readTable(out + QStringLiteral("/cEnglish.mdb"), QStringLiteral("en900"));
        return run.exitCode == 0 && rows.size() == 1 && rows[0].english == QStringLiteral("Hello, Ms. Wang.")
                   ? digestOf(out + QStringLiteral("/source/900.sec"))
                   : QByteArray();
    };
    const QByteArray respelt = build(QStringLiteral("listed"), {});
    const QByteArray asWritten = build(QStringLiteral("listed"), {QStringLiteral("--no-respell")});
    QVERIFY(!respelt.isEmpty());
    QVERIFY(!asWritten.isEmpty());
    // Respelling changes the audio, and --no-respell gives the same bytes as a course with no
    // lexicon.
    QVERIFY(respelt != asWritten);
    QCOMPARE(asWritten, build(QStringLiteral("bare"), {}));
}

// Where Festival or its voice is missing the build names what to install,
// and leaves the output folder as it was: no folder it made stays behind.
void TestCourseTool::missingFestivalNamesPackages_data()
{
    QTest::addColumn<QByteArray>("festival"); // the script found as festival; empty: none
    QTest::addColumn<bool>("outExists");
    QTest::addColumn<QString>("message");

    const QString noProgram = QStringLiteral(
        "the program festival was not found: install the Debian packages festival and festvox-us-slt-hts");
    const QString noVoice = QStringLiteral("Festival has no voice cmu_us_slt_arctic_hts: install the Debian "
                                           "package festvox-us-slt-hts");
    // What Festival without the voice prints; it still exits 0. (Its PATH is
    // that folder alone: with a merged /usr, /bin holds the real festival.)
    const QByteArray voiceless = "#!/bin/sh\necho 'SIOD ERROR: unbound variable : voice_cmu_us_slt_arctic_hts'\n";
    // Each failure is tried with the output folder absent and with it present but empty.
    QTest::newRow("no festival, no folder") << QByteArray() << false << noProgram;
    QTest::newRow("no festival, empty folder") << QByteArray() << true << noProgram;
    QTest::newRow("no voice, no folder") << voiceless << false << noVoice;
    QTest::newRow("no voice, empty folder") << voiceless << true << noVoice;
}

void TestCourseTool::missingFestivalNamesPackages()
{
    QFETCH(QByteArray, festival);
    QFETCH(bool, outExists);
    QFETCH(QString, message);

    QTemporaryDir tmp;
    const QString bin = tmp.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    if (!festival.isEmpty()) {
        writeFile(bin + QStringLiteral("/festival"), festival);
        // ReadOwner and ExeOwner let the shell read the script and run it.
        QVERIFY(
            QFile::setPermissions(bin + QStringLiteral("/festival"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QString tsv = tmp.filePath(QStringLiteral("course.tsv"));
    writeFile(tsv, "1\t你好！\tHello!\n");
    // Two levels down, so without outExists neither program nor program/courses exists before the
    // build.
    const QString out = tmp.filePath(QStringLiteral("program/courses"));
    if (outExists)
        QVERIFY(QDir().mkpath(out));

    // slt-hts is named directly, so the build needs Festival and its voice.
    const ToolRun run = runTool({QStringLiteral("build"), QStringLiteral("--code"), QStringLiteral("900"),
                                 QStringLiteral("--sentences"), tsv, QStringLiteral("--out"), out,
                                 QStringLiteral("--voice"), QStringLiteral("slt-hts")},
                                bin);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A folder that existed before must stay, empty. Otherwise no folder the build made may
    // remain, not even program.
    if (outExists) {
        QVERIFY(QDir(out).exists());
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    } else {
        QVERIFY2(!QFileInfo::exists(tmp.filePath(QStringLiteral("program"))), "a folder the build made stayed");
    }
}

void TestCourseTool::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // expected in stdout
    QTest::addColumn<QString>("err"); // expected in stderr

    // An empty expected string matches any output, since every string contains "". Help and
    // version exit 0, and every rejected command line exits 2.
    QTest::newRow("overview") << QStringList{"--help"} << 0 << "Usage: orvalen-course [options] COMMAND"
                              << "";
    QTest::newRow("overview lists commands") << QStringList{"help"} << 0 << "  silence  "
                                             << "";
    QTest::newRow("command help") << QStringList{"build", "--help"} << 0 << "Usage: orvalen-course build [options]"
                                  << "";
    // ORVALEN_VERSION is a string literal joined to the text at compile time, and the version line
    // ends with a newline.
    QTest::newRow("version") << QStringList{"--version"} << 0 << "orvalen-course " ORVALEN_VERSION "\n"
                             << "";
    QTest::newRow("no command") << QStringList{} << 2 << ""
                                << "orvalen-course: no command";
    QTest::newRow("unknown command") << QStringList{"frob"} << 2 << ""
                                     << "unknown command \"frob\"";
    // The unknown option is named without its dashes.
    QTest::newRow("unknown option") << QStringList{"silence", "--out", "x.wav", "--loud"} << 2 << ""
                                    << "orvalen-course silence: Unknown option 'loud'";
    QTest::newRow("missing value") << QStringList{"build", "--code"} << 2 << ""
                                   << "Missing value after '--code'";
    QTest::newRow("required option") << QStringList{"build", "--code", "900", "--out", "x"} << 2 << ""
                                     << "--sentences is required";
    QTest::newRow("stray argument") << QStringList{"silence", "--out", "x.wav", "more"} << 2 << ""
                                    << "unexpected argument \"more\"";
    QTest::newRow("unknown voice") << QStringList{"build", "--code", "900",     "--sentences", "x.tsv",
                                                  "--out", "x",      "--voice", "robot"}
                                   << 2 << ""
                                   << "unknown voice \"robot\"; the voices are alternate, slt-hts";
    // A value that is not a whole number and one outside 8000 to 192000 get the same message, and
    // 1e9 is refused either way.
    QTest::newRow("bad number") << QStringList{"silence", "--out", "x.wav", "--rate", "fast"} << 2 << ""
                                << "--rate must be a whole number of Hz from 8000 to 192000, not \"fast\"";
    QTest::newRow("rate out of range") << QStringList{"silence", "--out", "x.wav", "--rate", "1e9"} << 2 << ""
                                       << "--rate must be a whole number of Hz from 8000 to 192000, not \"1e9\"";
    // --seconds takes a number above 0 and up to 3600.
    QTest::newRow("length out of range") << QStringList{"silence", "--out", "x.wav", "--seconds", "1e9"} << 2 << ""
                                         << "--seconds must be a number above 0 and at most 3600";
}

// Every wrong command line is refused before anything is written.
void TestCourseTool::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir tmp;
    QProcess p;
    // Runs in an empty temporary folder, so any relative output such as x.wav or x would land
    // there.
    p.setWorkingDirectory(tmp.path());
    p.start(QStringLiteral(ORVALEN_COURSE_TOOL), args);
    // A minute is enough, since no row builds a course.
    QVERIFY(p.waitForFinished(60000));
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    // A refused command line must leave the folder empty.
    if (exitCode != 0)
        QVERIFY(QDir(tmp.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestCourseTool)
#include "tst_coursetool.moc"
