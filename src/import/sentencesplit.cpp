// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "importtext.h"

#include <QSet>

namespace orvalen::import {

namespace {

bool isSentenceEnd(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u'\u3002' || c == u'\uFF01' || c == u'\uFF1F' || c == u'\u2026';
}

bool isClosing(QChar c)
{
    return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'\u201D' || c == u'\u2019';
}

bool isOpening(QChar c)
{
    return c == u'"' || c == u'\'' || c == u'(' || c == u'[' || c == u'\u201C' || c == u'\u2018';
}

// Words after which a full stop does not end a sentence.
bool isAbbreviation(const QString &word)
{
    static const QSet<QString> titles{
        QStringLiteral("mr"),   QStringLiteral("mrs"), QStringLiteral("ms"),  QStringLiteral("dr"),
        QStringLiteral("prof"), QStringLiteral("st"),  QStringLiteral("jr"),  QStringLiteral("sr"),
        QStringLiteral("vs"),   QStringLiteral("etc"), QStringLiteral("e.g"), QStringLiteral("i.e"),
        QStringLiteral("no"),   QStringLiteral("mt"),  QStringLiteral("a.m"), QStringLiteral("p.m"),
        QStringLiteral("u.s"),  QStringLiteral("u.k"), QStringLiteral("fig"), QStringLiteral("approx")};
    const QString lower = word.toLower();
    if (titles.contains(lower))
        return true;
    // A single capital is an initial ("J. Smith").
    return word.size() == 1 && word.at(0).isUpper();
}

// The word before the full stop at `dot`, dots inside it kept ("e.g").
QString wordBefore(const QString &text, qsizetype dot)
{
    qsizetype start = dot;
    while (start > 0 && (text.at(start - 1).isLetter() || text.at(start - 1) == u'.'))
        --start;
    return text.mid(start, dot - start);
}

} // namespace

std::vector<QString> splitSentences(const QString &paragraph)
{
    std::vector<QString> sentences;
    const QString text = paragraph.simplified();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isSentenceEnd(text.at(i)))
            continue;
        qsizetype end = i + 1;
        while (end < text.size() && (isSentenceEnd(text.at(end)) || isClosing(text.at(end))))
            ++end;
        const bool fullWidth = text.at(i).unicode() >= 0x3000;
        if (end < text.size() && !fullWidth) {
            // A sentence ends before a space and a capital, a digit or an
            // opening quote; "3.5" and "e.g. this" go on.
            if (text.at(end) != u' ' || end + 1 >= text.size())
                continue;
            const QChar next = text.at(end + 1);
            if (!(next.isUpper() || next.isDigit() || isOpening(next) || next.unicode() >= 0x3000))
                continue;
            if (text.at(i) == u'.' && end == i + 1 && isAbbreviation(wordBefore(text, i)))
                continue;
        }
        const QString sentence = text.mid(start, end - start).trimmed();
        if (!sentence.isEmpty())
            sentences.push_back(sentence);
        start = end;
        i = end - 1;
    }
    const QString rest = text.mid(start).trimmed();
    if (!rest.isEmpty())
        sentences.push_back(rest);
    return sentences;
}

} // namespace orvalen::import
