// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "coursesource.h"

#include "calendarrule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <utility>

namespace orvalen::course {

// ("900.tsv", 12, "empty English text") gives "900.tsv:12: empty English text".
QString lineMessage(const QString &path, int line, const QString &text)
{
    return QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(text);
}

QString spokenLength(double seconds)
{
    // Rounded to whole seconds first: 59.6 gives "1 min 0 s", and 83.4 gives "1 min 23 s".
    const auto whole = qint64(seconds + 0.5);
    if (whole < 60)
        return QStringLiteral("%1 s").arg(whole);
    return QStringLiteral("%1 min %2 s").arg(whole / 60).arg(whole % 60);
}

namespace {

// The first control character of a field (the tab is the separator and never
// inside one), as "U+0000", or empty.
QString controlCharacter(const QString &field)
{
    // Tested per UTF-16 unit; an ESC would be reported as "U+001B", padded to four hex digits.
    for (const QChar c : field)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("U+")
                   + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return {};
}

} // namespace

void refuse(const QStringList &messages)
{
    // With 25 messages, the first 20 are thrown, followed by "... and 5 more".
    constexpr qsizetype kShown = 20;
    QStringList shown = messages.mid(0, kShown);
    if (messages.size() > kShown)
        shown << QStringLiteral("... and %1 more").arg(messages.size() - kShown);
    throw CourseError(shown.join(u'\n'));
}

CourseSource readCourseSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse({QStringLiteral("%1: cannot read the sentences: %2").arg(path, file.errorString())});
    // The file is read whole and split on newline bytes, so line numbers count raw lines; a
    // trailing CR is dropped so CRLF files read the same.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        refuse({QStringLiteral("%1: cannot read the sentences: %2").arg(path, file.errorString())});

    const QDir folder = QFileInfo(path).absoluteDir();
    CourseSource source;
    source.path = path;
    QStringList errors;
    bool headingSeen = false;
    int group = 0;
    QHash<qint64, int> idLines; // id -> the line that gave it
    qint64 nextId = 0;          // from "# next id: N"; 0 when the file names none
    int nextIdLineNo = 0;

    const QList<QByteArray> rawLines = bytes.split('\n');
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        const int lineNo = int(i) + 1;
        QByteArray raw = rawLines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        // These three leading bytes are stripped only at the start of the first line.
        if (i == 0 && raw.startsWith("\xEF\xBB\xBF"))
            raw.remove(0, 3);

        // A fresh stateless decoder for each line: a bad byte sequence is reported on its own line
        // and cannot carry into the next one.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(raw);
        if (decoder.hasError()) {
            errors << lineMessage(path, lineNo, QStringLiteral("not valid UTF-8"));
            continue;
        }
        // A blank line is skipped without touching headingSeen or the group.
        if (text.trimmed().isEmpty())
            continue;
        if (text.startsWith(u'#')) {
            // "# next id: N": the number a new sentence takes. Every id
            // below it was given once, so ids of deleted lines stay unused.
            static const QRegularExpression nextIdLine(QStringLiteral("^#\\s*next id:\\s*(\\S*)\\s*$"));
            if (const QRegularExpressionMatch m = nextIdLine.match(text); m.hasMatch()) {
                bool ok = false;
                // A later next-id line overrides an earlier one, and its line number is kept for
                // the message after the loop even when the value is refused.
                nextId = m.captured(1).toLongLong(&ok);
                // A refused value leaves nextId at 0 or below, which turns off the id check after
                // the loop.
                if (!ok || nextId <= 0)
                    errors << lineMessage(path, lineNo, QStringLiteral("the next id must be a whole number above 0"));
                nextIdLineNo = lineNo;
                continue;
            }
            // Any other comment line counts as a heading; the group number only changes when the
            // next accepted sentence arrives.
            headingSeen = true;
            continue;
        }

        QStringList fields = text.split(u'\t');
        // The id comes first, so a line without one is told as such rather
        // than by its column count.
        bool idOk = false;
        // Surrounding spaces are ignored, so " 12 " is id 12; "0", "-3" or "abc" are refused.
        const qint64 id = fields[0].trimmed().toLongLong(&idOk);
        if (!idOk || id <= 0) {
            errors << lineMessage(path, lineNo,
                                  QStringLiteral("missing sentence id: a line starts with its id "
                                                 "(a whole number above 0) and a tab"));
            continue;
        }
        fields.removeFirst();
        // Once the id is removed, 2 to 5 fields remain: Chinese, English, recording, note and date
        // rule; the message counts the id back in.
        if (fields.size() < 2 || fields.size() > 5) {
            errors << lineMessage(path, lineNo,
                                  QStringLiteral("wrong column count: %1 tab-separated field(s), "
                                                 "expected an id, Chinese, English, an optional "
                                                 "recording, an optional note and an optional "
                                                 "date rule")
                                      .arg(fields.size() + 1));
            continue;
        }
        // The id is claimed before the rest of the line is checked, so a later line reusing a
        // faulty line's id is still reported; the first line to give an id keeps it.
        if (const auto first = idLines.constFind(id); first != idLines.constEnd()) {
            errors << lineMessage(path, lineNo,
                                  QStringLiteral("sentence id %1 is already given on line %2; "
                                                 "a new sentence takes a number never used before")
                                      .arg(id)
                                      .arg(*first));
            continue;
        }
        idLines.insert(id, lineNo);
        CourseLine line;
        line.line = lineNo;
        line.id = id;
        line.chinese = fields[0].trimmed();
        line.english = fields[1].trimmed();
        bool ok = true;
        const char *const fieldNames[] = {"Chinese text", "English text", "recording path", "note", "date rule"};
        // Every field is scanned, so one line can yield several control-character messages;
        // fieldNames has one name per possible field.
        for (qsizetype f = 0; f < fields.size(); ++f) {
            const QString control = controlCharacter(fields[f]);
            if (!control.isEmpty()) {
                errors << lineMessage(
                    path, lineNo,
                    QStringLiteral("control character %1 in the %2").arg(control, QLatin1String(fieldNames[f])));
                ok = false;
            }
        }
        for (const auto &[text, name] :
             {std::pair{&line.chinese, "Chinese text"}, std::pair{&line.english, "English text"}}) {
            if (text->size() > kMaxTextChars) {
                errors << lineMessage(path, lineNo,
                                      QStringLiteral("the %1 has %2 characters; a sentence may "
                                                     "have at most %3")
                                          .arg(QLatin1String(name))
                                          .arg(text->size())
                                          .arg(kMaxTextChars));
                ok = false;
            }
        }
        if (line.chinese.isEmpty()) {
            errors << lineMessage(path, lineNo, QStringLiteral("empty Chinese text"));
            ok = false;
        }
        if (line.english.isEmpty()) {
            errors << lineMessage(path, lineNo, QStringLiteral("empty English text"));
            ok = false;
        }
        // An empty third column is a spoken sentence only when a note follows
        // it; alone it is a path left out by mistake.
        if (fields.size() >= 3) {
            // With four or five fields an empty recording is allowed and leaves recording empty,
            // which makes the sentence spoken; a relative path is resolved against the source
            // file's folder.
            const QString recording = fields[2].trimmed();
            if (!recording.isEmpty())
                line.recording = QDir::cleanPath(folder.absoluteFilePath(recording));
            else if (fields.size() == 3) {
                errors << lineMessage(path, lineNo, QStringLiteral("empty recording path"));
                ok = false;
            }
        }
        if (fields.size() >= 4) {
            line.note = fields[3].trimmed();
            // Likewise, an empty note is refused only when it is the last field; with a date rule
            // after it, it is allowed.
            if (line.note.isEmpty() && fields.size() == 4) {
                errors << lineMessage(path, lineNo, QStringLiteral("empty note"));
                ok = false;
            }
        }
        if (fields.size() == 5) {
            // A date rule that is present must be non-empty, and calendarRuleProblem must return
            // an empty string for it.
            line.calendarRule = fields[4].trimmed();
            const QString problem = line.calendarRule.isEmpty() ? QStringLiteral("empty date rule")
                                                                : calendarRuleProblem(line.calendarRule);
            if (!problem.isEmpty()) {
                errors << lineMessage(path, lineNo, problem);
                ok = false;
            }
        }
        // A faulty line is skipped before headingSeen is reset, so a heading above it carries over
        // to the next good line.
        if (!ok)
            continue;
        // A heading opens a new group only once the current one holds a sentence,
        // so a file comment followed by a heading is still the first group.
        if (headingSeen && !source.lines.empty())
            ++group;
        headingSeen = false;
        // Example: "# file comment", "# Greetings", then a sentence is group 0; "# Food" and a
        // sentence after it make group 1.
        line.group = group;
        source.lines.push_back(std::move(line));
    }

    // Ids are checked against the next id only after the whole file is read, since the next-id
    // line may come after the sentences.
    if (nextId > 0)
        for (const CourseLine &line : source.lines)
            if (line.id >= nextId)
                errors << lineMessage(path, line.line,
                                      QStringLiteral("sentence id %1 is not below the next id %2 named on "
                                                     "line %3; raise the next id past it")
                                          .arg(line.id)
                                          .arg(nextId)
                                          .arg(nextIdLineNo));
    // "no sentences" is added only when nothing else went wrong, so a file whose every line is
    // faulty reports those lines instead.
    if (errors.isEmpty() && source.lines.empty())
        errors << QStringLiteral("%1: no sentences").arg(path);
    // Every problem found is thrown at once, with at most 20 of them shown.
    if (!errors.isEmpty())
        refuse(errors);
    return source;
}

} // namespace orvalen::course
