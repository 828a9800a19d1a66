// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "importitem.h"
#include "importtext.h"
#include "analysis/pausedetector.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace orvalen::import {

// A stretch of speech between two pauses and the words heard in it.
struct HeardSegment {
    Span span;
    QStringList words;
    // Where each of `words` begins, position units from the recording's
    // start; empty when the times are not known.
    std::vector<std::int64_t> wordStarts;
};

// Gaps shorter than this (250 ms) do not separate segments: a sentence's
// own pauses (a comma, a breath, a stop before a word) are shorter, the
// pause between two sentences of a recording for learners longer. A
// sentence said with a longer pause inside it spans two segments, which the
// alignment joins again by their words.
inline constexpr std::int64_t kSentencePauseUnits = 25;

// Places the text's sentences on the heard segments. Every sentence is
// matched, in order, to a run of consecutive segments inside a window around
// where it is expected (its subtitle time, or its share of the text's
// length), choosing the chain of matches whose words agree best; a sentence
// whose words are not heard there is left out ("not found") instead of
// taking its neighbour's audio, so one failure cannot shift the rest.
// Segments no sentence takes become audio left over.
ImportItems alignSentences(const std::vector<TextSentence> &sentences, const std::vector<HeardSegment> &segments,
                           const PauseDetector &pauses);

// Without a text: one sentence per stretch of speech between pauses.
ImportItems sentencesFromPauses(const PauseDetector &pauses);

} // namespace orvalen::import
