// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "export/subtitles.h"

namespace orvalen::exporting {

namespace {

// A line break inside a text would end a cue early.
QString oneLine(const QString &text)
{
    // simplified() turns newlines and runs of whitespace into single spaces and trims the ends.
    return text.simplified();
}

} // namespace

QString srtTime(std::int32_t units)
{
    // One unit is 10 ms, widened to 64 bits before multiplying. For example, 366150 units gives
    // 3661500 ms, which is "01:01:01,500".
    const qint64 ms = qint64(units) * 10;
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString lrcTime(std::int32_t units)
{
    // Hundredths of a second are position units exactly.
    return QStringLiteral("%1:%2.%3")
        .arg(units / 6000, 2, 10, QLatin1Char('0'))
        .arg(units / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(units % 100, 2, 10, QLatin1Char('0'));
}

QByteArray srtOf(const ExportSelection &selection)
{
    QString out;
    int cue = 0;
    for (const ExportSentence &s : selection.sentences) {
        // Cues are numbered from 1 with CRLF line ends. The English line comes first, then the
        // Chinese line when present, and a blank line ends each cue.
        out += QStringLiteral("%1\r\n%2 --> %3\r\n%4\r\n")
                   .arg(++cue)
                   .arg(srtTime(s.markStart), srtTime(s.markEnd), oneLine(s.english));
        if (!s.chinese.trimmed().isEmpty())
            out += oneLine(s.chinese) + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QByteArray lrcOf(const ExportSelection &selection)
{
    // The title line goes first. Each sentence then gets one line stamped with its start mark,
    // with English and Chinese joined by " / ".
    QString out = QStringLiteral("[ti:%1]\n[re:Orvalen]\n").arg(oneLine(selection.title));
    for (const ExportSentence &s : selection.sentences) {
        QString text = oneLine(s.english);
        if (!s.chinese.trimmed().isEmpty())
            text += QStringLiteral(" / ") + oneLine(s.chinese);
        out += QStringLiteral("[%1]%2\n").arg(lrcTime(s.markStart), text);
    }
    // A final line with no text at the last sentence's end mark gives the last line an end time.
    if (!selection.sentences.isEmpty())
        out += QStringLiteral("[%1]\n").arg(lrcTime(selection.sentences.back().markEnd));
    return out.toUtf8();
}

} // namespace orvalen::exporting
