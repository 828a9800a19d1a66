// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace orvalen::course {

// A refusal of the course tool. The message is complete: it names the file
// and, where there is one, the line ("900.tsv:12: empty English text").
class CourseError : public std::runtime_error {
public:
    explicit CourseError(const QString &message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

// A sentence is something a learner repeats after one hearing: its texts and
// its spoken length are bounded, so a runaway field (a whole text pasted into
// one line) is refused instead of being spoken for minutes.
inline constexpr int kMaxTextChars = 300;
inline constexpr int kMaxSentenceSeconds = 60;

// "23 min 5 s", "45 s": a spoken length for messages.
QString spokenLength(double seconds);

// One sentence of a course source.
struct CourseLine {
    int line = 0;  // line number in the source file, from 1
    int group = 0; // topic group, counted from 0 over the groups that hold sentences
    qint64 id = 0; // the sentence's own id, given once and never reused: the learner's
                   // takes, log and marks follow it when lines move or are mended
    QString chinese;
    QString english;
    QString recording;    // absolute path of the sentence's recording, empty when it is spoken
    QString note;         // usage note for the learner, empty when there is none
    QString calendarRule; // the day the line is really about ("lunar:9-9"), see calendarrule.h
};

struct CourseSource {
    QString path; // as the caller named it, for messages
    std::vector<CourseLine> lines;
};

// Reads a UTF-8 TSV: "<id>\t<Chinese>\t<English>[\t<recording>[\t<note>[\t<date rule>]]]"
// per line; the recording may be left empty when a note follows, the note when
// a date rule follows. The id is a
// whole number above 0, unique in the file. '#' lines are comments and start
// a new topic group, blank lines are skipped.
// A relative recording path is taken from the source file's folder. Every
// line at fault is named; nothing is checked on disk here.
CourseSource readCourseSource(const QString &path);

// "path:line: text", the form of every message about one line.
QString lineMessage(const QString &path, int line, const QString &text);

// Throws one CourseError that lists all the messages (at most a screenful).
[[noreturn]] void refuse(const QStringList &messages);

} // namespace orvalen::course
