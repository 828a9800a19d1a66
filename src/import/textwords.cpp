// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "textwords.h"

#include <QRegularExpression>

#include <vector>

namespace orvalen::import {

namespace {

// Spells a number from 0 to 9999 as British-free words with no "and". Tracing 2019: 2 gives "two
// thousand", the remainder 19 is under 20 and gives "nineteen"; 305 gives "three hundred five".
QStringList spelt(int n)
{
    static const char *const ones[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                                       "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                                       "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char *const tens[] = {"",      "",      "twenty",  "thirty", "forty",
                                       "fifty", "sixty", "seventy", "eighty", "ninety"};
    QStringList words;
    if (n >= 1000) {
        words << spelt(n / 1000) << QStringLiteral("thousand");
        n %= 1000;
        if (n == 0)
            return words;
    }
    if (n >= 100) {
        words << QLatin1String(ones[n / 100]) << QStringLiteral("hundred");
        n %= 100;
        if (n == 0)
            return words;
    }
    if (n >= 20) {
        words << QLatin1String(tens[n / 10]);
        if (n % 10)
            words << QLatin1String(ones[n % 10]);
        return words;
    }
    // Zero reaches this line only when it was the input itself, since the thousands and hundreds
    // branches return on a zero remainder.
    words << QLatin1String(ones[n]);
    return words;
}

} // namespace

QStringList wordsOf(const QString &english)
{
    QString text = english.toLower();
    // The right single quote is mapped to an apostrophe so that "don’t" stays one token.
    text.replace(u'\u2019', u'\'');
    // Only ASCII letters, digits and apostrophes form tokens, so hyphens and any other characters
    // split words.
    static const QRegularExpression token(QStringLiteral("[a-z0-9']+"));
    QStringList words;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        QString word = it.next().captured(0);
        // Leading and trailing apostrophes are quote marks rather than part of the word; a token
        // made only of apostrophes is dropped below.
        while (word.startsWith(u'\''))
            word.remove(0, 1);
        while (word.endsWith(u'\''))
            word.chop(1);
        if (word.isEmpty())
            continue;
        bool number = false;
        const int value = word.toInt(&number);
        // A mixed token such as "3rd" fails toInt and is kept as written. All-digit values of
        // 10000 or more, including ones that overflow int, stay as digits. "007" becomes "seven".
        if (number && value < 10000)
            words << spelt(value);
        else
            words << word;
    }
    return words;
}

double wordSimilarity(const QStringList &text, const QStringList &heard)
{
    if (text.isEmpty() || heard.isEmpty())
        return 0.0;
    // A single row of the longest-common-subsequence table: row[h+1] holds the LCS of the text
    // words seen so far and the first h+1 heard words, and `diagonal` carries the previous row's
    // value at h.
    std::vector<int> row(size_t(heard.size()) + 1, 0);
    for (const QString &t : text) {
        int diagonal = 0;
        for (qsizetype h = 0; h < heard.size(); ++h) {
            const int above = row[size_t(h) + 1];
            row[size_t(h) + 1] = t == heard.at(h) ? diagonal + 1 : std::max(above, row[size_t(h)]);
            diagonal = above;
        }
    }
    // For text [a b c] heard as [a c], the LCS is 2, giving 2·2/5 = 0.8.
    return 2.0 * row.back() / double(text.size() + heard.size());
}

} // namespace orvalen::import
