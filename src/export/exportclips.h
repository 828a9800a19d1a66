// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "export/exportselection.h"

namespace orvalen::exporting {

// Renders a sentence's clip exactly as `orvalen-course clip` renders its row
// (the speech with its margins, at speed 1) into `path` (.mp3 or .wav).
bool renderSentenceClip(const ExportSentence &sentence, const QString &path, QString *error);

// A take as FLAC: small, lossless, and every browser plays it.
bool writeTakeAsFlac(const QString &takePath, const QString &flacPath, QString *error);

// The file name a sentence's media carries: its course and id, so the same
// sentence always gets the same name ("orvalen-import-3-17.mp3").
QString mediaBaseName(const ExportSentence &sentence);

} // namespace orvalen::exporting
