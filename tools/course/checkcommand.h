// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QStringList>

namespace orvalen::course {

// "check --program DIR --code 900|365 [--every N]": recognizes the built
// course audio and prints the word errors of each sentence, the course's word
// error rate and the worst sentences. `args` follow the command's name.
// Returns the process exit code; a CourseError is left to the caller.
int runCheckCommand(const QStringList &args);

// The usage lines of the command, for the tool's help.
extern const char kCheckUsage[];

} // namespace orvalen::course
