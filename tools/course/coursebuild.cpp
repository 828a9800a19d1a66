// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "coursebuild.h"

#include "courseaudio.h"
#include "material/coursedb.h"
#include "coursesource.h"
#include "pronunciation.h"
#include "material/materialschema.h"
#include "import/analysisaudio.h"
#include "import/sentencespeech.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QTemporaryFile>

#include <filesystem>
#include <optional>
#include <system_error>

namespace orvalen::course {

namespace {

// kUnitSamples is 16000 / 100 = 160, so 999999 units come to 159,999,840 samples, about 10000 s;
// no mark may lie past this.
constexpr int64_t kMaxSamples = kMaxUnits * kUnitSamples;
// The samples written to the course go unchanged to import::findSentenceSpeech, which reads them
// at its own analysis rate.
static_assert(kCourseRate == import::kAnalysisRate, "the speech is found in the course's own samples");

// Widened to 64 bits before multiplying by the rate.
constexpr int64_t kMaxSentenceSamples = int64_t(kMaxSentenceSeconds) * kCourseRate;

// checkRecordings passes "the recording" as `what`; the build loop keeps the default for a shaped
// sentence.
QString tooLongSentence(int64_t samples, const QString &what = QStringLiteral("the sentence"))
{
    return QStringLiteral("%1 lasts %2; a sentence may last at most %3 s")
        .arg(what, spokenLength(double(samples) / kCourseRate))
        .arg(kMaxSentenceSeconds);
}

QString tooLong()
{
    return QStringLiteral("the course grows longer than %1 position units (2 h 46 min) here").arg(kMaxUnits);
}

// Checks every recording before any time goes into speaking and encoding:
// that it can be read, and that the recordings with the shortest pauses
// already fit into the longest file the player opens.
void checkRecordings(const CourseSource &source)
{
    // Errors are gathered over all lines so that one refusal names every bad line.
    QStringList errors;
    // A lower bound on the file's length: the lead-in, then for each line its recording plus the
    // pause a zero-length sentence gets; spoken lines count as zero length because their length is
    // known only after speaking.
    int64_t lowerBound = kLeadInSamples;
    bool tooLongReported = false;
    for (const CourseLine &line : source.lines) {
        int64_t samples = 0;
        if (!line.recording.isEmpty()) {
            RecordingInfo info;
            QString why;
            // An unreadable or over-long recording is reported and left out of the sum.
            if (!probeRecording(line.recording, &info, &why)) {
                errors << lineMessage(source.path, line.line, why);
                continue;
            }
            samples = info.samplesAtCourseRate();
            if (samples > kMaxSentenceSamples) {
                errors << lineMessage(source.path, line.line,
                                      tooLongSentence(samples, QStringLiteral("the recording")));
                continue;
            }
        }
        lowerBound += samples + pauseSamples(0);
        // Once the bound passes kMaxSamples every later line would pass it too, so only the first
        // such line is named.
        if (lowerBound > kMaxSamples && !tooLongReported) {
            errors << lineMessage(source.path, line.line, tooLong());
            tooLongReported = true;
        }
    }
    if (!errors.isEmpty())
        refuse(errors);
}

// Only the sentence-a-day course has days to move its lines to.
void checkCalendarRules(const CourseSource &source, const QString &code)
{
    // Course 365 accepts every date rule; any other code refuses each line that has one.
    if (code == QLatin1String("365"))
        return;
    QStringList errors;
    for (const CourseLine &line : source.lines)
        if (!line.calendarRule.isEmpty())
            errors << lineMessage(source.path, line.line,
                                  QStringLiteral("a date rule belongs to the sentence-a-day course (365), "
                                                 "not to course %1")
                                      .arg(code));
    if (!errors.isEmpty())
        refuse(errors);
}

QStringList duplicateWarnings(const CourseSource &source)
{
    // The text is only a warning: both lines are still built.
    QStringList warnings;
    // Maps each Chinese text to the first line that has it, so each later repeat names that first
    // line.
    QHash<QString, int> firstLine;
    for (const CourseLine &line : source.lines) {
        const auto it = firstLine.constFind(line.chinese);
        if (it != firstLine.constEnd())
            warnings << lineMessage(source.path, line.line,
                                    QStringLiteral("same Chinese text as line %1; the notebook "
                                                   "finds only the first of them")
                                        .arg(*it));
        else
            firstLine.insert(line.chinese, line.line);
    }
    return warnings;
}

std::filesystem::path fsPath(const QString &path)
{
    // The path is built from UTF-16, so characters outside ASCII reach std::filesystem without
    // going through a local 8-bit encoding.
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// Puts a finished temporary file in place of `target`, replacing it in one
// step. Keeps the target's permissions, or gives the usual ones to a new file.
void moveIntoPlace(QTemporaryFile &temp, const QString &target)
{
    // Closing flushes what is buffered before the file is renamed.
    temp.close();
    const QFileDevice::Permissions perms =
        QFileInfo::exists(target)
            ? QFile::permissions(target)
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    temp.setPermissions(perms);
    std::error_code ec;
    // The temporary sits in the target's folder (see temporaryBeside), so this rename replaces the
    // target in one step; the error_code form turns a failure into a refusal instead of an
    // exception.
    std::filesystem::rename(fsPath(temp.fileName()), fsPath(target), ec);
    if (ec)
        refuse({QStringLiteral("%1: cannot replace: %2").arg(target, QString::fromStdString(ec.message()))});
    // The file now lives under the target's name, so the temporary object must not try to remove
    // it when destroyed.
    temp.setAutoRemove(false);
}

// The folders a build makes on the way to its output. Unless the build is
// kept, they are taken away again (those still empty), so a refused build
// leaves the output folder as it found it.
class MadeFolders {
public:
    MadeFolders() = default;
    MadeFolders(const MadeFolders &) = delete;
    MadeFolders &operator=(const MadeFolders &) = delete;
    ~MadeFolders()
    {
        // Reverse order removes the deepest folder before its parents; rmdir leaves any folder
        // that is not empty.
        for (auto it = m_made.crbegin(); it != m_made.crend(); ++it)
            QDir().rmdir(*it);
    }

    bool make(const QString &path)
    {
        // Walks up from `path` to the first existing folder, prepending each missing one. For
        // out/source with out missing, m_made becomes [out, out/source], and the destructor
        // removes out/source first.
        for (QFileInfo info(QDir(path).absolutePath()); !info.exists(); info = QFileInfo(info.absolutePath()))
            m_made.prepend(info.absoluteFilePath());
        return QDir().mkpath(path);
    }
    // Called only after the output has been moved into place.
    void keep() { m_made.clear(); }

private:
    QStringList m_made;
};

// Where a sentence just written speaks: the stretch from the mark before it
// to its own, as the file holds it (silence, the sentence from
// `sentenceStart`, silence), measured by the import's pause detector, so a
// built course and an imported one have their speech found the same way.
import::SentenceSpeech speechBetweenMarks(int64_t previousMark, int64_t sentenceStart,
                                          const std::vector<float> &samples,
                                          int64_t mark){const int64_t from = previousMark * kUnitSamples;
// The stretch spans (mark − previousMark) × 160 samples of silence, with the sentence copied at
// its offset and anything outside dropped. For example, previousMark 100 gives from = 16000, and a
// sentence starting at sample 18400 lands at index 2400.
std::vector<float> stretch(size_t(std::max<int64_t>(0, mark *kUnitSamples - from)), 0.0f);
for (size_t i = 0; i < samples.size(); ++i) {
    const int64_t at = sentenceStart + int64_t(i) - from;
    if (at >= 0 && at < int64_t(stretch.size()))
        stretch[size_t(at)] = samples[i];
}
import::SentenceSpeech speech = import::findSentenceSpeech(stretch, std::vector<int64_t>{mark - previousMark}).front();
if (speech.found()) {
    // The finder's positions count from the stretch's start; adding previousMark turns them into
    // course units.
    speech.onset += previousMark;
    speech.end += previousMark;
}
return speech;
} // namespace

std::unique_ptr<QTemporaryFile> temporaryBeside(const QString &target)
{
    const QFileInfo info(target);
    // The temporary gets a dot-prefixed name in the target's own folder, and QTemporaryFile
    // replaces the XXXXXX. Staying in that folder keeps the later rename on one filesystem.
    auto temp = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                                 + QStringLiteral(".XXXXXX"));
    if (!temp->open())
        refuse({QStringLiteral("%1: cannot write: %2").arg(info.absolutePath(), temp->errorString())});
    return temp;
}

} // namespace orvalen::course

BuildSummary buildCourse(const BuildOptions &options, const Progress &progress)
{
    // All checks before the output folder is made refuse without touching it.
    if (!materialTableName(options.code))
        refuse({QStringLiteral("unknown course code \"%1\": only 365 and 900 have a table").arg(options.code)});

    if (!isVoiceName(options.voice))
        refuse({QStringLiteral("unknown voice \"%1\"").arg(options.voice)});

    const CourseSource source = readCourseSource(options.sentences);
    checkCalendarRules(source, options.code);
    const Pronunciations pronunciations =
        options.respell ? Pronunciations::besideCourse(options.sentences) : Pronunciations();
    // Recordings are probed before voices are prepared, so a bad recording is refused before any
    // time goes into speaking.
    checkRecordings(source);

    BuildSummary summary;
    summary.warnings = duplicateWarnings(source);
    const QDir out(options.outDir);
    MadeFolders madeFolders; // outlives the temporary files and the lock inside them
    if (!madeFolders.make(out.absoluteFilePath(QStringLiteral("source"))))
        refuse({QStringLiteral("%1: cannot create the folder source").arg(options.outDir)});
    summary.audioPath = out.absoluteFilePath(QStringLiteral("source/%1.sec").arg(options.code));
    summary.databasePath = out.absoluteFilePath(kMaterialDatabaseFile.toString());

    // The audio is encoded into a temporary file and only replaces the old one once the database
    // has been written too.
    std::unique_ptr<QTemporaryFile> audioFile = temporaryBeside(summary.audioPath);
    Mp3Writer mp3;
    QString why;
    if (!mp3.open(*audioFile, &why) || !mp3.writeSilence(kLeadInSamples, &why))
        refuse({QStringLiteral("%1: %2").arg(summary.audioPath, why)});

    std::optional<Voices> voices;
    std::vector<std::pair<QString, int>> spoken;
    // Only lines without a recording are spoken. prepare() gets the same respelled text that
    // speak() is given later, so speak() can read what prepare() produced.
    for (const CourseLine &line : source.lines)
        if (line.recording.isEmpty())
            spoken.emplace_back(pronunciations.respell(line.english), line.group);
    // A course of recordings only never constructs or runs a voice.
    if (!spoken.empty()) {
        voices.emplace(options.voice);
        if (!voices->prepare(spoken, &why))
            refuse({QStringLiteral("%1: %2").arg(source.path, why)});
    }
    std::vector<CourseRecord> records;
    records.reserve(source.lines.size());
    const int total = int(source.lines.size());
    // Mark 0 is the start of the file, before the lead-in.
    int64_t previousMark = 0;
    // The sentence last written, whose pause and mark wait for the next.
    struct Pending {
        const CourseLine *line = nullptr;
        std::vector<float> samples;
        int64_t start = 0; // its first sample in the file
        int64_t pause = 0;
    };
    std::optional<Pending> pending;
    // Writes the pending sentence's pause, adjusted by markBeforeNextSentence so the mark lies
    // exactly `lead` samples before the next sentence, then builds its record and advances
    // previousMark.
    const auto settle = [&](int64_t lead) {
        Pending &p = *pending;
        const int64_t pauseStart = p.start + int64_t(p.samples.size());
        const int64_t mark = markBeforeNextSentence(pauseStart, &p.pause, lead);
        // The length is checked again because markBeforeNextSentence may have lengthened the
        // pause.
        if (pauseStart + p.pause > kMaxSamples)
            refuse({lineMessage(source.path, p.line->line, tooLong())});
        if (!mp3.writeSilence(p.pause, &why))
            refuse({QStringLiteral("%1: %2").arg(summary.audioPath, why)});
        CourseRecord record{p.line->chinese, p.line->english, mark, p.line->note, p.line->id};
        record.calendarRule = p.line->calendarRule;
        const import::SentenceSpeech speech = speechBetweenMarks(previousMark, p.start, p.samples, mark);
        if (speech.found()) {
            record.speechStart = speech.onset;
            record.speechEnd = speech.end;
        } else {
            record.speechProblem = import::speechTroubleText(speech.trouble);
            summary.warnings << lineMessage(source.path, p.line->line,
                                            QStringLiteral("%1: it plays from mark to mark").arg(record.speechProblem));
        }
        records.push_back(std::move(record));
        previousMark = mark;
        pending.reset();
        if (progress)
            progress(int(records.size()), total);
    };
    for (const CourseLine &line : source.lines) {
        std::vector<float> samples;
        if (line.recording.isEmpty()) {
            // speak() returns empty without an error when the voice gave no sound, so a failure is
            // told by a non-empty `why`, which an earlier line may have left set.
            why.clear();
            samples = voices->speak(pronunciations.respell(line.english), line.group, &why);
            if (!why.isEmpty())
                refuse({lineMessage(source.path, line.line, why)});
        } else if (!readRecording(line.recording, &samples, &why)) {
            refuse({lineMessage(source.path, line.line, why)});
        }
        // Both limits apply to the shaped sentence, after its silent ends are cut.
        shapeSentence(samples);
        if (int64_t(samples.size()) > kMaxSentenceSamples)
            refuse({lineMessage(source.path, line.line, tooLongSentence(int64_t(samples.size())))});
        if (samples.empty())
            refuse(
                {lineMessage(source.path, line.line,
                             line.recording.isEmpty() ? QStringLiteral("the voice produced no sound for this sentence")
                                                      : QStringLiteral("recording %1 is silent").arg(line.recording))});

        // The sentence before this one gets its mark now that the start of
        // this one is known.
        if (pending)
            settle(leadBefore(samples));
        // settle() has just written the previous pause, so the count written so far is this
        // sentence's first sample.
        const int64_t start = mp3.written();
        const int64_t pause = pauseSamples(int64_t(samples.size()));
        // The check counts the pause still to come, which settle() writes once the next sentence
        // is known.
        if (start + int64_t(samples.size()) + pause > kMaxSamples)
            refuse({lineMessage(source.path, line.line, tooLong())});
        if (!mp3.write(samples.data(), int64_t(samples.size()), &why))
            refuse({QStringLiteral("%1: %2").arg(summary.audioPath, why)});
        // The samples are kept so settle() can find their speech later.
        pending = Pending{&line, std::move(samples), start, pause};
    }
    if (pending)
        settle(kLeadSamples);
    if (!mp3.finish(&why))
        refuse({QStringLiteral("%1: %2").arg(summary.audioPath, why)});

    summary.sentences = total;
    summary.lastMark = records.back().sndbegin;
    // Covers the lead-in, every sentence and every pause.
    summary.totalUnits = unitsOfSample(mp3.written());
    summary.audioBytes = audioFile->size();
    summary.gapless = mp3.gapless();

    // Two builds into one folder (the 365 and the 900 course) each replace
    // their own table: one at a time, or one would undo the other.
    QLockFile lock(summary.databasePath + QStringLiteral(".lock"));
    // Waits up to 10 × 60 × 1000 = 600000 ms, ten minutes, for another build.
    if (!lock.tryLock(10 * 60 * 1000))
        refuse({QStringLiteral("%1: another build holds the database").arg(summary.databasePath)});
    std::unique_ptr<QTemporaryFile> databaseFile = temporaryBeside(summary.databasePath);
    // Closed so writeCourseDatabase can write to it by name; it is also given the current database
    // path.
    databaseFile->close();
    if (!writeCourseDatabase(summary.databasePath, databaseFile->fileName(), options.code, records, &why)
        || !keepEditionBeforeIds(summary.databasePath, &why))
        refuse({why});

    // The audio goes into place first and the database second; the folders are kept only after
    // both succeed.
    moveIntoPlace(*audioFile, summary.audioPath);
    moveIntoPlace(*databaseFile, summary.databasePath);
    madeFolders.keep();
    return summary;
}

void writeSilence(const QString &path, double seconds, int rate)
{
    // Written as a negated range, the test also refuses NaN, because every comparison with NaN is
    // false.
    if (!(seconds > 0 && seconds <= 3600) || rate < 8000 || rate > 192000)
        refuse(
            {QStringLiteral("%1: a silent WAV needs 0 < seconds <= 3600 and a rate of 8000 to 192000 Hz").arg(path)});
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        refuse({QStringLiteral("%1: cannot create the folder").arg(info.absolutePath())});
    std::unique_ptr<QTemporaryFile> temp = temporaryBeside(path);
    QString why;
    if (!writeSilentWav(*temp, seconds, rate, &why))
        refuse({QStringLiteral("%1: %2").arg(path, why)});
    moveIntoPlace(*temp, path);
}

UpdateSummary updateCourses(const QString &newer, const QString &outDir)
{
    QString why;
    // Every course in `newer` is written into one database, and the summary counts each course's
    // records.
    const std::optional<Courses> courses = readCourses(newer, &why);
    if (!courses)
        refuse({why});
    UpdateSummary summary;
    for (const auto &[code, records] : *courses)
        summary.courses.push_back({code, int(records.size())});
    const QDir out(outDir);
    if (!out.mkpath(QStringLiteral(".")))
        refuse({QStringLiteral("%1: cannot create the folder").arg(outDir)});
    summary.databasePath = out.absoluteFilePath(kMaterialDatabaseFile.toString());

    // This uses the same lock file as buildCourse, so an update and a build never replace the
    // database at the same time.
    QLockFile lock(summary.databasePath + QStringLiteral(".lock"));
    if (!lock.tryLock(10 * 60 * 1000))
        refuse({QStringLiteral("%1: another build holds the database").arg(summary.databasePath)});
    std::unique_ptr<QTemporaryFile> databaseFile = temporaryBeside(summary.databasePath);
    databaseFile->close();
    // A program folder's learner has records naming rows of the edition
    // replaced here: it is kept until they are placed.
    if (!writeCourseDatabase(summary.databasePath, databaseFile->fileName(), *courses, &why)
        || !keepEditionBeforeIds(summary.databasePath, &why))
        refuse({why});
    moveIntoPlace(*databaseFile, summary.databasePath);
    return summary;
}

} // namespace orvalen::course
