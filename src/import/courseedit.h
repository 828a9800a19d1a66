// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "librarystore.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvalen::import {

// The sentences of an imported course while the learner mends them: moving
// a boundary, splitting and merging sentences, editing texts. Every change
// keeps the sentences in order and inside the audio; an operation that
// would not returns false and changes nothing. Rows here count from 0.
class CourseEdit {
public:
    CourseEdit(std::vector<LibrarySentence> sentences, std::int64_t audioUnits);

    const std::vector<LibrarySentence> &sentences() const { return m_sentences; }
    int count() const { return int(m_sentences.size()); }

    // The boundary after `row`: its end, which is also the next one's start
    // where the two touch. Kept strictly inside both sentences' other ends.
    bool moveBoundary(int row, std::int64_t position);
    // Splits `row` at `position` (strictly inside it); the English and
    // Chinese are cut at the word nearest the same share of their length.
    bool split(int row, std::int64_t position);
    // Joins `row` with the one after it.
    bool merge(int row);
    bool setTexts(int row, const QString &english, const QString &chinese);

    // The rows in the order the learner should look at them: flagged ones
    // first, each group in time order.
    std::vector<int> reviewOrder() const;

    // Sentences numbered from 1 again, for LibraryStore::replaceSentences,
    // without the audio left over the learner gave no text (keptSentences).
    std::vector<LibrarySentence> forStore() const;

private:
    std::vector<LibrarySentence> m_sentences;
    std::int64_t m_units;
};

// Cuts `text` near `share` (0..1) of its length, at a space, or in two
// halves of a text without spaces (Chinese).
std::pair<QString, QString> cutText(const QString &text, double share);

} // namespace orvalen::import
