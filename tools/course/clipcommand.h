#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orvalen::course {

// What `orvalen-course clip` was asked for.
struct ClipOptions {
    QString programDir;
    QString code;   // "365" or "900"
    QString rows;   // "5" or "5-7"
    QString speed;  // "" for 1
    QString out;    // FILE.wav or FILE.mp3
};

// Renders rows of a built course exactly as the player plays them. Returns
// the process exit code; messages go to standard error.
int runClip(const ClipOptions &options);

// "5" or "5-7" as a pair of rows from 1; nothing for anything else.
std::optional<std::pair<int, int>> parseRows(const QString &text);

} // namespace orvalen::course
