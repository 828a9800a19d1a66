// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "mp3header.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace orvalen::course {

struct BuildOptions {
    QString code;                                // "365" or "900"
    QString sentences;                           // the course source (TSV)
    QString outDir;                              // the program folder to write into
    QString voice = QStringLiteral("alternate"); // one of voiceChoices()
    bool respell = true;                         // use pronunciation.tsv beside the course file
};

struct BuildSummary {
    int sentences = 0;
    int64_t lastMark = 0;   // position units
    int64_t totalUnits = 0; // length of the audio file in position units
    qint64 audioBytes = 0;
    QString audioPath;
    QString databasePath;
    GaplessInfo gapless;
    QStringList warnings;
};

// Called after each sentence with the number done and the total.
using Progress = std::function<void(int done, int total)>;

// Builds DIR/source/<code>.sec and the table en<code> of DIR/cEnglish.mdb.
// Everything is written to temporary files first and renamed into place at
// the end, so a refusal (CourseError) leaves the folder as it was.
BuildSummary buildCourse(const BuildOptions &options, const Progress &progress);

struct UpdateSummary {
    std::vector<std::pair<QString, int>> courses; // code and number of sentences taken
    QString databasePath;
};

// Takes every course of the database `newer` into DIR/cEnglish.mdb (made
// when missing): their tables replace DIR's, the other tables stay, and the
// notebook keeps the sentences still in the courses. Replaces the file only
// once it is complete; throws CourseError on a refusal.
UpdateSummary updateCourses(const QString &newer, const QString &outDir);

// Writes a silent 16-bit mono WAV, replacing `path` only once it is complete.
void writeSilence(const QString &path, double seconds, int rate);

} // namespace orvalen::course
