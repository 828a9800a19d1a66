// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QTextStream>

namespace orvalen::bench {

// After N restarts of playback (seeks while playing, pauses and plays, as a
// learner's Next, Pause and a dragged slider make them), one two-second
// sentence is played and recorded at the sound server's monitor: prints the
// longest gap inside it and its pace against real time, for the program's
// device output and for Qt's sink (the output used before).
void printRestartTable(QTextStream &out, const QString &dir);

// How long Open holds the calling thread (the window) for long files: the
// first opening of a file whose packet index is not known (it is read on a
// worker after Open), and one after the index was read ahead.
void printOpenStallTable(QTextStream &out, const QString &dir, const QStringList &files);

// CPU of real-time playback at speed 1 and 0.75, and sentence lengths and
// onsets at 0.75 against the file's own time.
void printSpeedTable(QTextStream &out, const QString &dir, const QString &file);

// From Play to the first sound at the sound server's monitor, when the file
// is in the format of the run before (the stream is kept) and when it is in
// another (a course sentence after a take: the stream is replaced), with a
// pause between the two runs as a learner makes one. Median and worst of N.
void printFirstSoundTable(QTextStream &out, const QString &dir, int rounds);

} // namespace orvalen::bench
