// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QVector>

namespace orvalen {

// One word of a checked dictation, in reading order. Right, Wrong and
// Missing words are the sentence's own; Extra words are typed ones the
// sentence does not have.
struct DictationWord {
    enum class Verdict { Right, Wrong, Missing, Extra };
    QString text;  // the sentence's word as written (Extra: the typed word)
    QString typed; // what was typed for it (Right, Wrong)
    Verdict verdict = Verdict::Right;

    friend bool operator==(const DictationWord &, const DictationWord &) = default;
};

struct DictationResult {
    QVector<DictationWord> words;
    int right = 0;
    int total = 0; // words of the sentence
    int extra = 0; // words typed that the sentence does not have
    // Right words in per cent of the sentence's words and the extra ones.
    int score = 0;
};

// Compares word by word, ignoring case and punctuation; curly and straight
// apostrophes are the same and a contraction equals its long form ("I'm",
// "I am"; "it's" stands for "it is" or "it has"), also when typed without
// its apostrophe ("Im", "dont") where that spells no other word.
DictationResult checkDictation(const QString &sentence, const QString &typed);

// The first letter of the first word of the sentence not yet typed right;
// empty when all are.
QString dictationHint(const QString &sentence, const QString &typed);

} // namespace orvalen
