// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QStringList>

#include <optional>

namespace orvalen {

// The program always starts the same way: its command line answers --help
// and --version and nothing else; every other argument is left to the
// toolkit (-platform, -style, …) or ignored.
// Returns the exit code when the program is to end after answering, or
// nothing when it is to start.
std::optional<int> answerCommandLine(const QStringList &arguments);

// The version as "major.minor.revision".
QString versionText();

} // namespace orvalen
