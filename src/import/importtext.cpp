// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "importtext.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace orvalen::import {

namespace {

// True when any character lies between U+2E80 and U+9FFF; a string of only ASCII letters, digits
// and punctuation never counts.
bool hasCjk(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// "English<TAB>中文"; a line written the other way round is taken too.
TextSentence sentenceOfLine(const QString &line)
{
    TextSentence s;
    // Only the first tab splits the line; anything after it, including further tabs, becomes the
    // translation.
    const qsizetype tab = line.indexOf(u'\t');
    s.english = (tab < 0 ? line : line.left(tab)).trimmed();
    if (tab >= 0)
        s.chinese = line.mid(tab + 1).trimmed();
    // The sides are swapped only when the first holds CJK and the second is non-empty and holds
    // none. So "你好\tHello" becomes english "Hello" and chinese "你好", while a line with CJK on both
    // sides stays as written.
    if (hasCjk(s.english) && !s.chinese.isEmpty() && !hasCjk(s.chinese))
        std::swap(s.english, s.chinese);
    return s;
}

// Subtitle lines: the English ones make the sentence, lines in Chinese its
// translation.
TextSentence sentenceOfCue(const QStringList &lines)
{
    QStringList english;
    QStringList chinese;
    // Each line goes wholly to one side by whether it holds any CJK, so a mixed line such as
    // "Hello 你好" counts as Chinese.
    for (const QString &line : lines)
        (hasCjk(line) ? chinese : english) << line.trimmed();
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    TextSentence s;
    // Markup such as <i>…</i> is stripped after joining, and simplified() folds the join spaces
    // and any inner whitespace runs into single spaces.
    s.english = english.join(u' ').remove(tags).simplified();
    s.chinese = chinese.join(u' ').remove(tags).simplified();
    // A cue with no English lines keeps its Chinese as the sentence, because addCue drops a cue
    // only when english is empty.
    if (s.english.isEmpty())
        std::swap(s.english, s.chinese);
    return s;
}

// "01:02:03,450", "02:03.450" -> position units; nullopt when broken.
std::optional<std::int64_t> unitsOfTime(const QString &text)
{
    // The hour part may only come before minutes and seconds. Minutes have one or two digits,
    // seconds exactly two, and the fraction one to three digits after a comma or a dot.
    static const QRegularExpression time(QStringLiteral("^(?:(\\d+):)?(\\d{1,2}):(\\d{2})[,.](\\d{1,3})$"));
    const auto m = time.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // Group 2 is the minutes in both shapes: in "02:03.450" the optional hour group is absent and
    // group 2 holds "02".
    const std::int64_t minutes = m.captured(2).toLongLong();
    const std::int64_t seconds = m.captured(3).toLongLong();
    // Minutes over 59 pass only when there is no hour part, as in "75:10.00".
    if (seconds >= 60 || (m.hasCaptured(1) && minutes >= 60))
        return std::nullopt;
    // The fraction's digits are tenths, hundredths or thousandths.
    const QString fraction = m.captured(4);
    // Padding on the right makes "45" mean 450 ms and "4" mean 400 ms.
    const std::int64_t ms = fraction.leftJustified(3, u'0').toLongLong();
    const std::int64_t totalMs = ((m.captured(1).toLongLong() * 60 + minutes) * 60 + seconds) * 1000 + ms;
    // Rounds milliseconds to the nearest hundredth. "01:02:03,450" is 3723450 ms and gives 372345
    // units; 4 ms gives 0 and 5 ms gives 1.
    return (totalMs + 5) / 10;
}

// Single use: parse() fills m_result and fail() leaves its error in it, so parseText makes a fresh
// Parser for each text.
class Parser {
public:
    // Splitting on LF and chopping a trailing CR takes both Unix and Windows line ends. Every
    // later index points into m_lines, and messages add one to it to give a line number.
    Parser(const QString &text, const QString &fileName) : m_lines(text.split(u'\n')), m_file(fileName)
    {
        for (QString &line : m_lines)
            if (line.endsWith(u'\r'))
                line.chop(1);
    }

    ParsedText parse()
    {
        const qsizetype first = firstNonBlank(0);
        // A text of only blank lines is reported before any format is guessed; an empty text
        // splits into one empty line and lands here too.
        if (first >= m_lines.size())
            return fail(QStringLiteral("%1: the text is empty").arg(m_file));
        // The order of these tests matters. A WEBVTT header wins, then an SRT opening (a number
        // with an arrow on the next line), then LRC, which needs a leading '[' and a timestamp on
        // some line. Anything else is plain text.
        const QString head = m_lines.at(first).trimmed();
        if (head.startsWith(QLatin1String("WEBVTT")))
            parseCues(TextFormat::Vtt, first + 1);
        else if (looksLikeSrt(first))
            parseCues(TextFormat::Srt, first);
        else if (head.startsWith(u'[') && looksLikeLrc())
            parseLrc();
        else
            parsePlain();
        // A parse that stopped on an error may already have pushed sentences, so they are dropped
        // and a failed result never carries partial text. A clean parse that kept nothing, such as
        // cues holding only tags, is reported as empty.
        if (!m_result.ok())
            m_result.sentences.clear();
        else if (m_result.sentences.empty())
            return fail(QStringLiteral("%1: the text is empty").arg(m_file));
        return m_result;
    }

private:
    ParsedText fail(const QString &error)
    {
        m_result.sentences.clear();
        m_result.error = error;
        return m_result;
    }

    // Returns m_lines.size() when only blank lines remain, and callers treat that as the end.
    qsizetype firstNonBlank(qsizetype from) const
    {
        while (from < m_lines.size() && m_lines.at(from).trimmed().isEmpty())
            ++from;
        return from;
    }

    bool looksLikeSrt(qsizetype first) const
    {
        bool number = false;
        // The first non-blank line must parse as an integer and the very next line must hold
        // "-->": "1" followed by "00:00:01,000 --> 00:00:02,000" qualifies.
        m_lines.at(first).trimmed().toInt(&number);
        return number && first + 1 < m_lines.size() && m_lines.at(first + 1).contains(QLatin1String("-->"));
    }

    // Every line is scanned, not only the first, so a file that opens with tags like [ar:…] is
    // still taken as LRC when a later line starts with a stamp such as "[01:2".
    bool looksLikeLrc() const
    {
        static const QRegularExpression stamp(QStringLiteral("^\\[\\d+:\\d"));
        for (const QString &line : m_lines)
            if (stamp.match(line.trimmed()).hasMatch())
                return true;
        return false;
    }

    void brokenTime(qsizetype line, const QString &what)
    {
        // Only the first broken time is kept. The line argument is a zero-based index into
        // m_lines.
        if (m_result.ok())
            m_result.error = QStringLiteral("%1:%2: broken subtitle time \"%3\"").arg(m_file).arg(line + 1).arg(what);
    }

    // SRT and VTT: blocks of an optional number or name, a time line and
    // the text lines, separated by blank lines.
    void parseCues(TextFormat format, qsizetype from)
    {
        m_result.format = format;
        qsizetype i = firstNonBlank(from);
        // The loop checks ok(), so nothing after a broken cue is read.
        while (i < m_lines.size() && m_result.ok()) {
            // A block whose first line holds the arrow has no number or id; otherwise the first
            // line is taken as the id and the second as the time line.
            qsizetype timeLine = i;
            if (!m_lines.at(i).contains(QLatin1String("-->")))
                timeLine = i + 1;
            const QString head = m_lines.at(i).trimmed();
            // VTT's notes and style blocks carry no text to practise.
            const bool skip = format == TextFormat::Vtt
                              && (head.startsWith(QLatin1String("NOTE")) || head == u"STYLE" || head == u"REGION");
            // Stops at the first blank line after the block, or at the end of the file.
            qsizetype end = i;
            while (end < m_lines.size() && !m_lines.at(end).trimmed().isEmpty())
                ++end;
            if (!skip) {
                // A one-line block without an arrow, or a block whose second line lacks one, is an
                // error. The message quotes the time line when the block has one, and otherwise
                // the block's first line.
                if (timeLine >= end || !m_lines.at(timeLine).contains(QLatin1String("-->"))) {
                    brokenTime(timeLine < end ? timeLine : i, m_lines.at(timeLine < end ? timeLine : i).trimmed());
                    return;
                }
                // The text lines are those between the time line and the blank line. An empty list
                // gives an empty sentence, which addCue drops.
                addCue(timeLine, m_lines.mid(timeLine + 1, end - timeLine - 1));
            }
            i = firstNonBlank(end);
        }
    }

    void addCue(qsizetype timeLine, const QStringList &text)
    {
        const QString line = m_lines.at(timeLine);
        const qsizetype arrow = line.indexOf(QLatin1String("-->"));
        const QString startText = line.left(arrow).trimmed();
        // VTT puts cue settings after the end time.
        const QString endText = line.mid(arrow + 3).trimmed().section(u' ', 0, 0);
        const auto start = unitsOfTime(startText);
        const auto end = unitsOfTime(endText);
        // Equal start and end pass. An end before the start, such as "00:05,000 --> 00:04,000", is
        // a broken time.
        if (!start || !end || *end < *start) {
            brokenTime(timeLine, line.trimmed());
            return;
        }
        TextSentence s = sentenceOfCue(text);
        // A cue left with no text after tags are removed is skipped without an error.
        if (s.english.isEmpty())
            return;
        s.hintStart = start;
        s.hintEnd = end;
        m_result.sentences.push_back(s);
    }

    // LRC: "[mm:ss.xx]text"; a line's time ends where the next one starts.
    void parseLrc()
    {
        m_result.format = TextFormat::Lrc;
        static const QRegularExpression stamp(QStringLiteral("^\\[([^\\]]*)\\]"));
        // The stamp pattern takes any bracketed text at the start of the line; this tag pattern
        // then tells metadata apart from times.
        static const QRegularExpression tag(QStringLiteral("^[a-zA-Z#]+:"));
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            QString line = m_lines.at(i).trimmed();
            std::vector<std::int64_t> times;
            // A line may carry several stamps, as in "[00:12.00][01:30.50]Chorus". Each stamp is
            // peeled off in turn, and the remaining text becomes one sentence per stamp.
            for (auto m = stamp.match(line); m.hasMatch(); m = stamp.match(line)) {
                const QString inside = m.captured(1);
                if (tag.match(inside).hasMatch())
                    break; // [ar:Artist], [offset:...]: not a time
                const auto time = unitsOfTime(inside);
                // A bracket that is neither a tag nor a valid time ends the whole parse, and
                // parse() then clears what was gathered.
                if (!time)
                    return brokenTime(i, m.captured(0));
                times.push_back(*time);
                line = line.mid(m.capturedLength());
            }
            // Lines with only tags, and stamps with no text, add nothing.
            if (times.empty() || line.trimmed().isEmpty())
                continue;
            for (std::int64_t time : times) {
                TextSentence s = sentenceOfLine(line);
                s.hintStart = time;
                m_result.sentences.push_back(s);
            }
        }
        // Repeated lines put the sentences out of time order, so they are sorted; stable_sort
        // keeps equal times in file order. The comparator relies on every sentence here having
        // hintStart set.
        std::stable_sort(m_result.sentences.begin(), m_result.sentences.end(),
                         [](const TextSentence &a, const TextSentence &b) { return *a.hintStart < *b.hintStart; });
        // Each sentence ends where the next one starts; the last sentence keeps no hintEnd.
        for (size_t k = 0; k + 1 < m_result.sentences.size(); ++k)
            m_result.sentences[k].hintEnd = m_result.sentences[k + 1].hintStart;
    }

    // One sentence per line, or paragraphs (separated by blank lines,
    // wrapped lines joined), by what most lines look like: a line with a
    // translation after a tab, or a whole sentence alone, speaks for lines;
    // a line of several sentences, or one broken off mid-sentence, for
    // paragraphs. So one untranslated line of two sentences cannot turn a
    // file of translated lines into paragraphs.
    void parsePlain()
    {
        if (linesOutvote()) {
            m_result.format = TextFormat::Lines;
            for (const QString &line : m_lines) {
                const TextSentence s = sentenceOfLine(line);
                // In line mode a blank line gives an empty english and is skipped.
                if (s.english.isEmpty())
                    continue;
                if (!s.chinese.isEmpty()) {
                    m_result.sentences.push_back(s); // the translation is of the whole line
                    continue;
                }
                // An untranslated line can still hold several sentences, and each is kept on its
                // own.
                for (const QString &sentence : splitSentences(s.english))
                    m_result.sentences.push_back(TextSentence{sentence, {}, {}, {}});
            }
            return;
        }
        m_result.format = TextFormat::Paragraphs;
        QStringList paragraph;
        // Turns the lines gathered so far into sentences and starts a new paragraph. It is called
        // on blank lines, before translated lines and once at the end, which keeps the sentences
        // in file order.
        auto flush = [&] {
            for (const QString &sentence : splitSentences(paragraph.join(u' ')))
                m_result.sentences.push_back(TextSentence{sentence, {}, {}, {}});
            paragraph.clear();
        };
        for (const QString &line : m_lines) {
            if (line.trimmed().isEmpty()) {
                flush();
            } else if (line.contains(u'\t')) {
                // A translated line stands alone: what follows its tab is
                // its Chinese, never more English.
                flush();
                const TextSentence s = sentenceOfLine(line);
                if (!s.english.isEmpty())
                    m_result.sentences.push_back(s);
            } else {
                // Lines are trimmed before being joined with a space, so indentation and wrapping
                // leave no trace.
                paragraph << line.trimmed();
            }
        }
        flush();
    }

    bool linesOutvote() const
    {
        // Counts one vote per line at most; blank lines abstain, and a tie goes to lines.
        int forLines = 0;
        int forParagraphs = 0;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const QString &line = m_lines.at(i);
            const QString english = sentenceOfLine(line).english;
            if (english.isEmpty())
                continue;
            if (line.contains(u'\t')) {
                ++forLines;
                continue;
            }
            // Several sentences on one line is checked before the line's ending, so "Hi. How are
            // you?" votes for paragraphs even though it ends a sentence.
            if (splitSentences(english).size() > 1) {
                ++forParagraphs;
                continue;
            }
            if (endsSentence(english)) {
                ++forLines;
                continue;
            }
            // Without an end of its own, a line followed by one that goes on
            // in lower case was wrapped; otherwise it says nothing.
            const QString next = i + 1 < m_lines.size() ? m_lines.at(i + 1).trimmed() : QString();
            // For example, "We walked down the" followed by "road to town." votes once for
            // paragraphs. A next line that is blank or starts with a capital casts no vote.
            if (!next.isEmpty() && next.at(0).isLower())
                ++forParagraphs;
        }
        return forLines >= forParagraphs;
    }

    static bool endsSentence(const QString &text)
    {
        // A sentence ends with . ! ? or …, or their full-width forms, optionally followed by
        // closing quotes or brackets, as in 'He left."' or '结束。）'.
        static const QRegularExpression end(QStringLiteral("[.!?。！？…][\"'”’)）]*$"));
        return end.match(text).hasMatch();
    }

    QStringList m_lines;
    QString m_file;
    ParsedText m_result;
};

} // namespace

QString formatName(TextFormat format)
{
    switch (format) {
    case TextFormat::Lines:
        return QStringLiteral("one sentence per line");
    case TextFormat::Paragraphs:
        return QStringLiteral("paragraphs");
    case TextFormat::Srt:
        return QStringLiteral("SRT subtitles");
    case TextFormat::Vtt:
        return QStringLiteral("WebVTT subtitles");
    case TextFormat::Lrc:
        return QStringLiteral("LRC lyrics");
    }
    // Reached only for a value outside the enum's five members.
    return {};
}

// Maps the same formats, in the words shown to the learner.
QString formatNameForLearner(TextFormat format)
{
    switch (format) {
    case TextFormat::Lines:
        return QStringLiteral("每行一句");
    case TextFormat::Paragraphs:
        return QStringLiteral("段落");
    case TextFormat::Srt:
        return QStringLiteral("SRT 字幕");
    case TextFormat::Vtt:
        return QStringLiteral("WebVTT 字幕");
    case TextFormat::Lrc:
        return QStringLiteral("LRC 歌词");
    }
    return {};
}

ParsedText parseText(const QString &text, const QString &fileName)
{
    return Parser(text, fileName).parse();
}

} // namespace orvalen::import
