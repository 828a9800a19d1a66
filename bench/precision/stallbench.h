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

} // namespace orvalen::bench
