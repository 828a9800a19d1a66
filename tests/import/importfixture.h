// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "import/importitem.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace orvalen::test {

// One sentence as it was put into the fixture's audio, in position units.
struct SpokenSentence {
    int textIndex = -1; // its line in the text; -1 for the sentence only the audio has
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// A recording and its text made the way the course tool speaks a course:
// sentences read in turn by flite's voices slt and rms, shaped by the
// course tool, with a seeded random pause of 0.3 to 2 s after each and
// white noise 20 dB under the speech. The text leaves out nothing, but one
// of its sentences is missing from the audio, and the audio has one
// sentence that is not in the text. It may open with music (see
// FixtureOptions).
struct ImportFixture {
    QString audioPath; // 16 kHz mono WAV
    QString textPath;  // one sentence per line, UTF-8
    QString srtPath;   // the same as SRT, every time `srtOffsetMs` late
    std::vector<SpokenSentence> spoken;
    int missingFromAudio = -1; // the text's sentence the audio leaves out
    std::int64_t units = 0;
    bool ok = false;
    QString error;

    // Whether `unit` lies in the silence between two spoken sentences.
    bool insidePause(std::int64_t unit) const;
    // The spoken sentence of text line `textIndex`, or null.
    const SpokenSentence *spokenOf(int textIndex) const;
};

struct FixtureOptions {
    double minutes = 0; // 0: the 40 sentences once; more: repeated to this length
    int sentences = 0;  // more than 0: only this many of the first sentences, once
    int srtOffsetMs = 1500;
    unsigned seed = 20261213;
    double musicIntroSeconds = 0; // more than 0: chords this long, running into the first sentence
};

// How an import's boundaries (between two stretches with audio) fall
// against the fixture's true pauses.
struct BoundaryTable {
    int boundaries = 0;
    int inside = 0;          // in the silence between two spoken sentences
    int wrongFlagged = 0;    // outside, on a flagged sentence
    int wrongUnflagged = 0;  // outside and not flagged: the import's real misses
    int sentencesMissed = 0; // sentences the audio has but the import did not find
    QStringList wrong;       // what the wrong ones are, for messages
};

BoundaryTable boundaryTable(const orvalen::import::ImportItems &items, const ImportFixture &fixture);

// How pauses found (position units) fall against the fixture's true pauses.
struct PauseTable {
    int truePauses = 0;
    int near = 0;       // both edges within 20 ms of the true pause's
    int inside = 0;     // a found pause whose middle lies in the true pause
    int inSentence = 0; // found pauses whose middle lies in a sentence

    QString text() const;
};

// `pauses` are [start, end) in position units.
PauseTable pauseTable(const std::vector<std::pair<std::int64_t, std::int64_t>> &pauses, const ImportFixture &fixture);

ImportFixture makeImportFixture(const QString &dir, const FixtureOptions &options = {});

// The fixture's audio (or any recording the course tool reads) encoded as
// MP3 the way the course tool writes its courses: CBR with a LAME/Info
// header that gives the length. False with `error` set on failure.
bool writeMp3Of(const QString &recording, const QString &mp3Path, QString *error);

} // namespace orvalen::test
