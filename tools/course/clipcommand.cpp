// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "clipcommand.h"

#include "app/appcontext.h"
#include "practice/practicematerial.h"
#include "player/clip/sentenceclip.h"
#include "player/engine/timestretcher.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvalen::course {

namespace {

constexpr int kRefused = 1;

// Every refusal happens before renderClip writes, or is renderClip's own failure, hence the
// message's "nothing was written". The exit code is 1, while success returns 0.
int refuse(const QString &why)
{
    std::fputs(
        QStringLiteral("orvalen-course: clip refused, nothing was written:\n%1\n").arg(why).toLocal8Bit().constData(),
        stderr);
    return kRefused;
}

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
    // The 1e-9 margin lets text such as "1.5", whose double may land a hair outside the limits,
    // still pass.
    if (speed < TimeStretcher::kMinSpeed - 1e-9 || speed > TimeStretcher::kMaxSpeed + 1e-9) {
        *error = QStringLiteral("--speed %1 is outside 0.5 to 1.5").arg(trimmed);
        return std::nullopt;
    }
    // The floor finds the step just below. For 0.57: 0.57 / 0.05 = 11.4, floored to 11, gives
    // 0.55, so the message offers 0.55 and 0.6.
    if (!TimeStretcher::isValidSpeed(speed)) {
        // Name the two steps on either side, the likeliest meant.
        const double below = std::floor(speed / 0.05 + 1e-9) * 0.05;
        *error = QStringLiteral("--speed %1 is not a step of 0.05: the nearest speeds are %2 and %3")
                     .arg(trimmed, QString::number(below, 'g', 3), QString::number(below + 0.05, 'g', 3));
        return std::nullopt;
    }
    return speed;
}

// Follows the chain one link at a time, so the result is where an ordinary write would land. A
// chain still unresolved after 40 hops returns an empty string, which runClip refuses.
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

// At most six digits per number keeps toInt far from overflow. "5" gives (5, 5) and "5-7" gives
// (5, 7). "0", "7-5", "5-" and " 5" all give nothing.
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

// Cheap checks on the arguments come first. Only then is the course loaded from cEnglish.mdb, so a
// mistyped option is reported without reading the database.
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
    // The suffix is lowered first, so "clip.MP3" is accepted like "clip.mp3".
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
    // AppContext is given the absolute folder in native form, so a relative --program resolves
    // against the current directory, as the checks above did.
    app.AppDir =
        appDirFromFolder(QDir::toNativeSeparators(QFileInfo(options.programDir).absoluteFilePath()), nativeSeparator());
    if (!QFileInfo(app.file(u"cEnglish.mdb")).isFile())
        return refuse(QStringLiteral("%1 holds no cEnglish.mdb").arg(options.programDir));
    // The course as the practice window loads it, so the clip is cut by the
    // same rows, marks and speech as the window and every export.
    const QVector<PracticeMaterial> materials = loadBuiltInMaterials(app);
    const auto material = std::find_if(materials.cbegin(), materials.cend(),
                                       [&](const PracticeMaterial &m) { return m.key == options.code; });
    if (material == materials.cend() || material->sentences.isEmpty())
        return refuse(
            QStringLiteral("%1 has no table en%2 with sentences").arg(app.file(u"cEnglish.mdb"), options.code));
    // parseRows already ensures first ≤ last, so checking the last row against the count covers
    // both. Rows count from 1, hence the - 1 in the indexes below.
    if (rows->second > material->sentences.size())
        return refuse(QStringLiteral("course %1 has %2 rows; row %3 is not one of them")
                          .arg(options.code)
                          .arg(material->sentences.size())
                          .arg(rows->second));
    const PracticeSentence &first = material->sentences[rows->first - 1];
    const PracticeSentence &last = material->sentences[rows->second - 1];
    // A last end at or before the first start means the marks give no span to cut.
    if (last.end <= first.start)
        return refuse(QStringLiteral("course %1 has no readable marks for rows %2").arg(options.code, options.rows));
    span.audioPath = first.audioPath;
    // As the main window plays a range: from the end of the row before (the
    // start for row 1) to the end of the last row.
    const HeardSpan heard = options.wholeSpan ? HeardSpan{first.start, last.end} : heardSpanOfRows(first, last);
    span.start = heard.start;
    span.end = heard.end;
    QString error;
    // The span now holds the audio path, the start, the end and the speed; renderClip reports its
    // own failure text.
    if (!renderClip(span, out, &error))
        return refuse(error);
    return 0;
}

} // namespace orvalen::course
