// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <cstdint>

namespace orvalen {

// A stretch of a course's audio as the sentence player plays it: from the
// first sample of position `start` until the first position past `end` has
// been heard, at `speed`.
struct ClipSpan {
    QString audioPath;
    std::int32_t start = 0;
    std::int32_t end = 0;
    double speed = 1.0;
};

// Renders the span through the audio player and its WAV output, so the file
// holds exactly the samples a learner hears, into `outPath`: 16-bit WAV, or
// MP3 when the name ends in ".mp3". The file appears whole or not at all.
// On failure returns false and says why in `error`.
bool renderClip(const ClipSpan &span, const QString &outPath, QString *error);

} // namespace orvalen
