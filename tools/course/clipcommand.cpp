// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "clipcommand.h"

#include "app/appcontext.h"
#include "app/dialogs.h"
#include "material/coursedb.h"
#include "material/materialdb.h"
#include "material/speechmargins.h"
#include "material/sentencelist.h"
#include "player/clip/sentenceclip.h"
#include "player/engine/timestretcher.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace orvalen::course {

namespace {

constexpr int kRefused = 1;

int refuse(const QString &why)
{
    std::fputs(QStringLiteral("orvalen-course: clip refused, nothing was written:\n%1\n").arg(why).toLocal8Bit().constData(),
               stderr);
    return kRefused;
}

// The database layer reports through dialogs; here they print.
class PrintingDialogs final : public Dialogs {
public:
    MsgAnswer message(const QString &text, const QString &, MsgButtons, MsgIcon) override
    {
        std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return MsgAnswer::Ok;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFile(const QString &, const QString &) override { return {}; }
    std::optional<QString> saveFile(const QString &, const QString &, bool) override { return {}; }
};

} // namespace

std::optional<double> parseSpeed(const QString &text, QString *error)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *error = QStringLiteral("--speed needs a value from 0.5 to 1.5 in steps of 0.05");
        return std::nullopt;
    }
    bool ok = false;
    const double speed = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(speed)) {
        *error = QStringLiteral("--speed must be a number from 0.5 to 1.5 in steps of 0.05, not \"%1\"").arg(text);
        return std::nullopt;
    }
    if (speed < TimeStretcher::kMinSpeed - 1e-9 || speed > TimeStretcher::kMaxSpeed + 1e-9) {
        *error = QStringLiteral("--speed %1 is outside 0.5 to 1.5").arg(trimmed);
        return std::nullopt;
    }
    if (!TimeStretcher::isValidSpeed(speed)) {
        // Name the two steps on either side, the likeliest meant.
        const double below = std::floor(speed / 0.05 + 1e-9) * 0.05;
        *error = QStringLiteral("--speed %1 is not a step of 0.05: the nearest speeds are %2 and %3")
                     .arg(trimmed, QString::number(below, 'g', 3), QString::number(below + 0.05, 'g', 3));
        return std::nullopt;
    }
    return speed;
}

QString writeTarget(const QString &path)
{
    QString at = path;
    // More links than this in a row is a loop.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(at);
        if (!info.isSymLink())
            return at;
        at = info.symLinkTarget();
    }
    return {};
}

std::optional<std::pair<int, int>> parseRows(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,6})(?:-([0-9]{1,6}))?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int first = m.captured(1).toInt();
    const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
    if (first < 1 || last < first)
        return std::nullopt;
    return std::pair{first, last};
}

int runClip(const ClipOptions &options)
{
    if (options.code != u"365" && options.code != u"900")
        return refuse(QStringLiteral("--code must be 365 or 900, not \"%1\"").arg(options.code));
    const auto rows = parseRows(options.rows);
    if (!rows)
        return refuse(QStringLiteral("--rows must be a row or a range of rows from 1, such as 5 or 5-7, not \"%1\"")
                          .arg(options.rows));
    ClipSpan span;
    if (options.speed) {
        QString why;
        const std::optional<double> speed = parseSpeed(*options.speed, &why);
        if (!speed)
            return refuse(why);
        span.speed = *speed;
    }
    const QString suffix = QFileInfo(options.out).suffix().toLower();
    if (suffix != u"wav" && suffix != u"mp3")
        return refuse(QStringLiteral("--out must name a .wav or .mp3 file, not \"%1\"").arg(options.out));
    // A link named as the output is written through, as any program writing
    // a file would, not replaced by the clip.
    const QString out = writeTarget(options.out);
    if (out.isEmpty())
        return refuse(QStringLiteral("--out %1 is a loop of symbolic links").arg(options.out));
    const QFileInfo programDir(options.programDir);
    if (!programDir.exists())
        return refuse(QStringLiteral("--program %1: no such folder").arg(options.programDir));
    if (!programDir.isDir())
        return refuse(QStringLiteral("--program %1 is a file, not a folder").arg(options.programDir));

    AppContext app;
    app.AppTitle = appTitle();
    app.AppDir = appDirFromFolder(QDir::toNativeSeparators(QFileInfo(options.programDir).absoluteFilePath()),
                                  nativeSeparator());
    if (!QFileInfo(app.file(u"cEnglish.mdb")).isFile())
        return refuse(QStringLiteral("%1 holds no cEnglish.mdb").arg(options.programDir));
    PrintingDialogs dialogs;
    MaterialDb db(app, dialogs);
    SentenceList list;
    LoadMaterialList(db, list, options.code, false);
    if (list.count() == 0)
        return refuse(QStringLiteral("%1 has no table en%2 with sentences")
                          .arg(app.file(u"cEnglish.mdb"), options.code));
    if (rows->second > list.count())
        return refuse(QStringLiteral("course %1 has %2 rows; row %3 is not one of them")
                          .arg(options.code)
                          .arg(list.count())
                          .arg(rows->second));
    // As the player plays a range: from the end of the row before (the start
    // for row 1) to the end of the last row.
    const std::optional<std::int32_t> start = rows->first == 1 ? std::optional<std::int32_t>(0) : list.Mark(rows->first - 1);
    const std::optional<std::int32_t> end = list.Mark(rows->second);
    if (!start || !end)
        return refuse(QStringLiteral("course %1 has no readable marks for rows %2").arg(options.code, options.rows));
    span.audioPath = app.file(QStringLiteral("source/%1.sec").arg(options.code));
    span.start = *start;
    span.end = *end;
    if (!options.wholeSpan) {
        QString why;
        const std::optional<Courses> courses = readCourses(app.file(u"cEnglish.mdb"), &why);
        const auto course = courses ? courses->find(options.code) : Courses::const_iterator();
        if (courses && course != courses->end() && int(course->second.size()) >= rows->second) {
            const CourseRecord &first = course->second[size_t(rows->first - 1)];
            const CourseRecord &last = course->second[size_t(rows->second - 1)];
            // Each end on its own: a row without its speech keeps its mark.
            span.start = speechWithMargins(*start, *end, first.speechStart, first.speechEnd).start;
            span.end = speechWithMargins(*start, *end, last.speechStart, last.speechEnd).end;
        }
    }
    QString error;
    if (!renderClip(span, out, &error))
        return refuse(error);
    return 0;
}

} // namespace orvalen::course
