// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace orvalen::import {

// Why a boundary or a sentence wants the learner's glance; None is "ok".
enum class ItemFlag {
    None,
    SpeechAtBoundary,
    DurationOutOfLine,
    WeakMatch,
    SentenceNotFound,
    TextLeftOver,
    AudioLeftOver,
    SoundBeforeSpeech, // music or noise before the first word; the start moved to the word
};

// The reason as the command line prints it and the library stores it.
QString flagReason(ItemFlag flag);

// One sentence of the imported course, or a stretch of audio no sentence of
// the text was found in. Positions are in position units; a sentence that
// was not found has start == end where it would have been.
struct ImportItem {
    int sentence = -1; // index in the text; -1 for audio left over
    std::int64_t start = 0;
    std::int64_t end = 0;
    double confidence = 0.0; // 0..1, the lower of its two boundaries'
    ItemFlag flag = ItemFlag::None;
    QString english;
    QString chinese;
    // Where it speaks between its boundaries (end exclusive); both 0 when
    // the speech could not be told from the silence.
    std::int64_t speechStart = 0;
    std::int64_t speechEnd = 0;

    bool flagged() const { return flag != ItemFlag::None; }
    bool hasAudio() const { return end > start; }
};

using ImportItems = std::vector<ImportItem>;

} // namespace orvalen::import
