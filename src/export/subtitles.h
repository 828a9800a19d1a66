// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "export/exportselection.h"

#include <QByteArray>

namespace orvalen::exporting {

// Subtitles of a course's audio, one cue a sentence from its starting mark
// to its end mark (position units of 10 ms), the English above the Chinese.
// The selection must be of one recording (ExportSelection::isOneRecording).
QByteArray srtOf(const ExportSelection &selection);
// The same as timed lyrics: a line at each sentence's start and an empty
// one at the last sentence's end, so a player clears the text there.
QByteArray lrcOf(const ExportSelection &selection);

// "01:02:03,450" and "62:03.45" of a position.
QString srtTime(std::int32_t units);
QString lrcTime(std::int32_t units);

} // namespace orvalen::exporting
