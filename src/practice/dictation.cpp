// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "practice/dictation.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace orvalen {

namespace {

// A word as compared: one or more tokens, each with the forms it may take.
struct Token {
    QStringList forms;
    int word = 0; // the index of the written word it came from
};

QString normalise(QString word)
{
    word.replace(QChar(0x2019), u'\'').replace(QChar(0x2018), u'\'').replace(QChar(0x02BC), u'\'');
    QString out;
    for (const QChar c : word)
        if (c.isLetterOrNumber() || c == u'\'')
            out += c.toLower();
    // Quotes around a word are not part of it.
    while (out.startsWith(u'\''))
        out.remove(0, 1);
    while (out.endsWith(u'\''))
        out.chop(1);
    return out;
}

// The long forms of a word: "i'm" -> {i} {am}; "it's" -> {it} {is, has}.
QVector<QStringList> expand(const QString &w)
{
    static const struct {
        const char *whole;
        const char *first;
        const char *second;
    } irregular[] = {{"won't", "will", "not"},   {"can't", "can", "not"}, {"cannot", "can", "not"},
                     {"shan't", "shall", "not"}, {"let's", "let", "us"},  {"ain't", "am", "not"}};
    for (const auto &r : irregular)
        if (w == QLatin1String(r.whole))
            return {{QString::fromLatin1(r.first)}, {QString::fromLatin1(r.second)}};

    // Contractions typed without their apostrophe, where no English word is
    // spelt the same ("well", "were", "ill", "its" and "hell" are words).
    static const struct {
        const char *bare;
        const char *spelt;
    } bare[] = {{"im", "i'm"},           {"ive", "i've"},         {"youre", "you're"},       {"youve", "you've"},
                {"youll", "you'll"},     {"theyre", "they're"},   {"theyve", "they've"},     {"theyll", "they'll"},
                {"weve", "we've"},       {"hes", "he's"},         {"shes", "she's"},         {"thats", "that's"},
                {"whats", "what's"},     {"theres", "there's"},   {"heres", "here's"},       {"wheres", "where's"},
                {"whos", "who's"},       {"dont", "don't"},       {"doesnt", "doesn't"},     {"didnt", "didn't"},
                {"isnt", "isn't"},       {"arent", "aren't"},     {"wasnt", "wasn't"},       {"werent", "weren't"},
                {"havent", "haven't"},   {"hasnt", "hasn't"},     {"hadnt", "hadn't"},       {"cant", "can't"},
                {"couldnt", "couldn't"}, {"wouldnt", "wouldn't"}, {"shouldnt", "shouldn't"}, {"wont", "won't"}};
    for (const auto &b : bare)
        if (w == QLatin1String(b.bare))
            return expand(QString::fromLatin1(b.spelt));

    static const struct {
        const char *suffix;
        QStringList forms;
    } endings[] = {{"n't", {QStringLiteral("not")}},
                   {"'m", {QStringLiteral("am")}},
                   {"'re", {QStringLiteral("are")}},
                   {"'ve", {QStringLiteral("have")}},
                   {"'ll", {QStringLiteral("will")}},
                   {"'d", {QStringLiteral("would"), QStringLiteral("had")}},
                   {"'s", {QStringLiteral("is"), QStringLiteral("has"), QStringLiteral("'s")}}};
    for (const auto &e : endings) {
        const QString suffix = QString::fromLatin1(e.suffix);
        if (w.endsWith(suffix) && w.size() > suffix.size())
            return {{w.left(w.size() - suffix.size())}, e.forms};
    }
    return {{w}};
}

std::vector<Token> tokens(const QStringList &words)
{
    std::vector<Token> out;
    for (int i = 0; i < words.size(); ++i)
        for (const QStringList &forms : expand(normalise(words[i])))
            out.push_back({forms, i});
    return out;
}

QStringList splitWords(const QString &text)
{
    // Hyphens and dashes join words in writing, not in speech.
    static const QRegularExpression separators(QStringLiteral("[\\s\\-\\x{2013}\\x{2014}/]+"));
    QStringList words = text.split(separators, Qt::SkipEmptyParts);
    words.erase(std::remove_if(words.begin(), words.end(), [](const QString &w) { return normalise(w).isEmpty(); }),
                words.end());
    return words;
}

bool same(const Token &expected, const Token &typed)
{
    for (const QString &a : expected.forms)
        if (typed.forms.contains(a))
            return true;
    return false;
}

} // namespace

DictationResult checkDictation(const QString &sentence, const QString &typed)
{
    const QStringList refWords = splitWords(sentence);
    const QStringList typedWords = splitWords(typed);
    const std::vector<Token> ref = tokens(refWords);
    const std::vector<Token> got = tokens(typedWords);

    // Word-level edit distance: the fewest substitutions, omissions and
    // additions that turn the sentence into the answer.
    const std::size_t n = ref.size(), m = got.size();
    std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = 0; i <= n; ++i)
        cost[i][0] = int(i);
    for (std::size_t j = 0; j <= m; ++j)
        cost[0][j] = int(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            cost[i][j] = std::min(
                {cost[i - 1][j - 1] + (same(ref[i - 1], got[j - 1]) ? 0 : 1), cost[i - 1][j] + 1, cost[i][j - 1] + 1});

    // Walk back; per token: 0 right, 1 wrong (with the typed token), 2 missing.
    std::vector<int> tokenVerdict(n, 2);
    std::vector<int> tokenTyped(n, -1);
    std::vector<std::pair<std::size_t, int>> extras; // (before ref token, typed token)
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && same(ref[i - 1], got[j - 1]) && cost[i][j] == cost[i - 1][j - 1]) {
            tokenVerdict[--i] = 0;
            tokenTyped[i] = int(--j);
        } else if (i > 0 && j > 0 && cost[i][j] == cost[i - 1][j - 1] + 1) {
            tokenVerdict[--i] = 1;
            tokenTyped[i] = int(--j);
        } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
            tokenVerdict[--i] = 2;
        } else {
            extras.emplace_back(i, int(--j));
        }
    }
    std::reverse(extras.begin(), extras.end());

    // Back to the written words: a word is right when all its tokens are,
    // missing when none was typed, else wrong.
    DictationResult result;
    result.total = int(refWords.size());
    std::size_t t = 0, e = 0;
    const auto flushExtras = [&](std::size_t beforeToken) {
        for (; e < extras.size() && extras[e].first <= beforeToken; ++e)
            result.words.push_back(
                {typedWords[got[std::size_t(extras[e].second)].word], {}, DictationWord::Verdict::Extra});
    };
    for (int w = 0; w < refWords.size(); ++w) {
        flushExtras(t);
        bool allRight = true, noneTyped = true;
        QStringList typedHere;
        for (; t < n && ref[t].word == w; ++t) {
            allRight = allRight && tokenVerdict[t] == 0;
            noneTyped = noneTyped && tokenVerdict[t] == 2;
            if (tokenVerdict[t] != 2) {
                const QString word = typedWords[got[std::size_t(tokenTyped[t])].word];
                if (!typedHere.contains(word))
                    typedHere << word;
            }
        }
        DictationWord word{refWords[w], typedHere.join(u' '), DictationWord::Verdict::Right};
        if (!allRight)
            word.verdict = noneTyped ? DictationWord::Verdict::Missing : DictationWord::Verdict::Wrong;
        if (allRight)
            ++result.right;
        result.words.push_back(word);
    }
    flushExtras(n);

    // A word too many counts as a word wrong: the answer is measured
    // against the longer of the two.
    result.extra = int(extras.size());
    const int measured = result.total + result.extra;
    result.score = result.total == 0 ? 0 : result.right * 100 / measured;
    return result;
}

QString dictationHint(const QString &sentence, const QString &typed)
{
    for (const DictationWord &w : checkDictation(sentence, typed).words) {
        if (w.verdict == DictationWord::Verdict::Wrong || w.verdict == DictationWord::Verdict::Missing) {
            for (const QChar c : w.text)
                if (c.isLetterOrNumber())
                    return QString(c);
        }
    }
    return {};
}

} // namespace orvalen
