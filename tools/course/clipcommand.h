// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orvalen::course {

// What `orvalen-course clip` was asked for.
struct ClipOptions {
    QString programDir;
    QString code;                 // "365" or "900"
    QString rows;                 // "5" or "5-7"
    std::optional<QString> speed; // not given: 1
    QString out;                  // FILE.wav or FILE.mp3
    bool wholeSpan = false;       // from mark to mark, not the speech with its margins
};

// Renders rows of a built course exactly as the practice window plays them:
// from the first row's speech to the last row's, with the practice window's
// margins (from mark to mark where a row's speech is not known), or the
// whole span between the marks as the main window plays it. Returns
// the process exit code; messages go to standard error.
int runClip(const ClipOptions &options);

// A speed the player offers, from its text: nothing with `error` set when
// the text is not one of 0.5, 0.55, ... 1.5.
std::optional<double> parseSpeed(const QString &text, QString *error);

// Where a file written to `path` really lands: the end of its chain of
// symbolic links (which may not exist yet), or `path` itself.
QString writeTarget(const QString &path);

// "5" or "5-7" as a pair of rows from 1; nothing for anything else.
std::optional<std::pair<int, int>> parseRows(const QString &text);

} // namespace orvalen::course
