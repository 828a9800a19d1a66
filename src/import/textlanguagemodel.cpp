// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "textlanguagemodel.h"

#include <QMap>
#include <QSet>

#include <cmath>

namespace orvalen::import {

namespace {

// Of what follows a word, this share goes to the words that follow it in
// the text; the rest backs off to any word of the text.
constexpr double kBigramShare = 0.7;

// Fixed-point with four decimals, e.g. -0.52287874 is written as "-0.5229".
QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 4);
}

} // namespace

QByteArray textLanguageModel(const std::vector<QStringList> &sentences)
{
    const QString start = QStringLiteral("<s>");
    const QString end = QStringLiteral("</s>");
    QMap<QString, int> unigrams;
    QMap<QString, QMap<QString, int>> bigrams;
    int total = 0;
    for (const QStringList &words : sentences) {
        // An empty sentence is skipped so it adds no "<s> </s>" bigram and no count.
        if (words.isEmpty())
            continue;
        QString previous = start;
        // Each sentence ends with the end marker as a counted word, while the start marker is only
        // ever a history.
        for (const QString &word : words + QStringList{end}) {
            ++unigrams[word];
            ++bigrams[previous][word];
            previous = word;
            ++total;
        }
    }
    // The start marker gets a 1-gram entry with count 0, so it is listed and its line below
    // carries the fixed -99 instead of a smoothed value.
    unigrams[start] = 0;
    QByteArray arpa = "\\data\\\n";
    qsizetype bigramCount = 0;
    for (const auto &following : bigrams)
        bigramCount += following.size();
    // unigrams.size() here includes the start marker, and the same count is used in the smoothing
    // denominator at the 1-gram loop.
    arpa += "ngram 1=" + QByteArray::number(unigrams.size()) + '\n';
    arpa += "ngram 2=" + QByteArray::number(bigramCount) + "\n\n\\1-grams:\n";
    // log10(0.3) ≈ -0.5229, written as the backoff weight of every 1-gram except the end marker,
    // which is never followed by anything.
    const double backoff = std::log10(1.0 - kBigramShare);
    for (auto it = unigrams.cbegin(); it != unigrams.cend(); ++it) {
        // Add-one smoothing. With total 10, 5 entries and a word seen twice, this gives
        // log10(3/15) ≈ -0.6990.
        const double p =
            it.key() == start ? -99.0 : std::log10(double(it.value() + 1) / double(total + unigrams.size()));
        arpa += number(p) + ' ' + it.key().toUtf8();
        if (it.key() != end)
            arpa += ' ' + number(backoff);
        arpa += '\n';
    }
    arpa += "\n\\2-grams:\n";
    // Each history's share of 0.7 is split by counts. If "the" is followed 4 times, twice by
    // "cat", the pair line is log10(0.7·2/4) ≈ -0.4559.
    for (auto it = bigrams.cbegin(); it != bigrams.cend(); ++it) {
        int after = 0;
        for (int c : it.value())
            after += c;
        for (auto next = it.value().cbegin(); next != it.value().cend(); ++next)
            arpa += number(std::log10(kBigramShare * double(next.value()) / double(after))) + ' ' + it.key().toUtf8()
                    + ' ' + next.key().toUtf8() + '\n';
    }
    // QMap iteration is by key, so 1-grams and 2-grams come out sorted, not in text order.
    arpa += "\n\\end\\\n";
    return arpa;
}

// Keeps whole dictionary lines, in the dictionary's own order, whose head word (without any "(n)"
// suffix) occurs in `sentences`; matching is exact byte comparison of UTF-8.
QByteArray textDictionary(const std::vector<QStringList> &sentences, const QByteArray &dictionary)
{
    QSet<QByteArray> wanted;
    for (const QStringList &words : sentences)
        for (const QString &word : words)
            wanted.insert(word.toUtf8());
    QByteArray out;
    qsizetype from = 0;
    while (from < dictionary.size()) {
        qsizetype end = dictionary.indexOf('\n', from);
        // A final line without a newline ends at the end of the buffer.
        if (end < 0)
            end = dictionary.size();
        const QByteArrayView line(dictionary.constData() + from, end - from);
        qsizetype head = line.indexOf(' ');
        // A line with no space, or one starting with a space, has no head word and is dropped.
        if (head > 0) {
            QByteArrayView word = line.first(head);
            // "word(2)": another pronunciation of "word".
            if (const qsizetype paren = word.indexOf('('); paren > 0)
                word = word.first(paren);
            if (wanted.contains(word.toByteArray()))
                out.append(line.data(), line.size()).append('\n');
        }
        from = end + 1;
    }
    return out;
}

} // namespace orvalen::import
