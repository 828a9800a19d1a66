// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QLoggingCategory>

namespace orvalen {
// Decoder and output diagnostics; quiet unless enabled by the logging rules.
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
} // namespace orvalen
