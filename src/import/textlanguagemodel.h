// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace orvalen::import {

// A bigram language model (ARPA text) of the import's own sentences: the
// recogniser then expects the text's words in the text's order, and hears
// them far better than with a model of all of English, while a sentence in
// another order or with other words still comes out unlike the text.
QByteArray textLanguageModel(const std::vector<QStringList> &sentences);

// The lines of a pronouncing dictionary (word, then its phones; "word(2)"
// for another pronunciation) for the words of `sentences` alone. The
// recogniser enters every word of its dictionary into the language model's
// word table, which is sized by the model's own words: with the whole
// English dictionary and a short text that costs a minute. Empty when none
// of the words is in `dictionary`.
QByteArray textDictionary(const std::vector<QStringList> &sentences, const QByteArray &dictionary);

} // namespace orvalen::import
