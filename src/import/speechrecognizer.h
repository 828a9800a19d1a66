// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvalen::import {

struct HeardWord {
    QString word;           // lower case, as the dictionary spells it
    std::int64_t start = 0; // position units from the start of the samples
    std::int64_t end = 0;
};

// PocketSphinx with its general US English models, heard through without
// knowing the text, so a sentence that is not in the audio is not forced
// onto it. One per thread: a decoder is not shared.
class SpeechRecognizer {
public:
    // `languageModel` is an ARPA or binary model file; empty for the
    // general model of US English. `modelDir` holds en-us/ (the acoustic
    // model, the general language model and the dictionary); empty for the
    // models Debian installs. `dictionary` is a pronouncing dictionary of the
    // model's words (see textDictionary); empty for the whole one.
    explicit SpeechRecognizer(const QString &languageModel = {}, const QString &modelDir = {},
                              const QString &dictionary = {});
    // The whole pronouncing dictionary of `modelDir` (empty: Debian's).
    static QString fullDictionary(const QString &modelDir = {});
    ~SpeechRecognizer();
    SpeechRecognizer(const SpeechRecognizer &) = delete;
    SpeechRecognizer &operator=(const SpeechRecognizer &) = delete;

    bool isOk() const;
    QString error() const;

    // The words heard in mono samples in [-1, 1] at 16 kHz (kAnalysisRate),
    // with their times.
    std::vector<HeardWord> recognize(const float *samples, std::size_t count);
    // The same words alone, separated by single spaces.
    QString recognizeText(const float *samples, std::size_t count);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace orvalen::import
