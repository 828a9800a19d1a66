// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QTextStream>

#include <vector>

namespace orvalen::bench {

struct LongFile {
    QString path;
    int minutes = 0;
};

// The longest time the window's thread is held (measured by a heartbeat on
// its event loop) while a long MP3 whose index was not read ahead is opened,
// and while it is opened, played and sought into its middle until the first
// position there is told.
void printUiStallTable(QTextStream &out, const std::vector<LongFile> &files);

// The longest time the window's thread is held while the slow work of the
// library and the recorder runs as the window runs it: importing a long
// file into the library with a copy of its audio (the import's worker, then
// adding the course), saving a long recording under another name and
// rendering a MIDI file to play. `longMp3` and `longWave` last `minutes`.
void printWorkStallTable(QTextStream &out, const QString &folder, const QString &longMp3, const QString &longWave,
                         int minutes);

} // namespace orvalen::bench
