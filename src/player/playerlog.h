// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QLoggingCategory>

namespace orvalen {
// Failing component operations the player skips; quiet unless enabled.
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
} // namespace orvalen
