// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QLoggingCategory>

namespace orvalen {

// Where the time of the start goes: each checkpoint logs the milliseconds
// since the program was loaded, under "orvalen.startup" (quiet unless
// QT_LOGGING_RULES="orvalen.startup.debug=true"). The benchmark says how
// long the start takes; these say which step took it.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

void startupCheckpoint(const char *step);

} // namespace orvalen
