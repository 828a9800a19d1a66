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

} // namespace orvalen::bench
