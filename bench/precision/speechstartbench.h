// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QTextStream>

namespace orvalen::bench {

// From the call a key makes (a sentence clicked or stepped to in the main
// window: from the mark before it; a replay in the practice window: its
// speech with margins) to the first sample of speech at the sound server's
// monitor, over sentences of the 900 course in the program folder
// `programDir`. Median and worst of each.
void printSpeechStartTable(QTextStream &out, const QString &programDir);

} // namespace orvalen::bench
