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

} // namespace orvalen::import
