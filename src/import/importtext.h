// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvalen::import {

// One sentence of the learner's text. Subtitle files give times, taken as
// hints of where the sentence lies in the audio (position units).
struct TextSentence {
    QString english;
    QString chinese;
    std::optional<std::int64_t> hintStart;
    std::optional<std::int64_t> hintEnd;
};

enum class TextFormat { Lines, Paragraphs, Srt, Vtt, Lrc };

QString formatName(TextFormat format);
// The same as the window shows it to the learner.
QString formatNameForLearner(TextFormat format);

struct ParsedText {
    std::vector<TextSentence> sentences;
    TextFormat format = TextFormat::Lines;
    QString error; // names the file and, where there is one, the line
    bool ok() const { return error.isEmpty(); }
};

// Reads the text of a file already decoded: subtitles (SRT, VTT, LRC) are
// recognised by their shape; otherwise one sentence per line (an optional
// Chinese translation after a tab) when most lines look so, and paragraphs
// split into sentences when most do not. `fileName` only names the file
// in messages.
ParsedText parseText(const QString &text, const QString &fileName);

// A paragraph split into sentences at . ! ? (and their full-width forms),
// not after a title such as "Mr." or an initial, nor inside a number, and
// with closing quotes kept with their sentence.
std::vector<QString> splitSentences(const QString &paragraph);

} // namespace orvalen::import
