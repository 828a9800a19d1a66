// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers
#pragma once

#include "export/anki/ankipackage.h"

#include <QDateTime>
#include <QString>

namespace orvalen::exporting::anki {

// Writes the deck's notes and cards as a collection file of the 2.1 series
// (schema 11) at `path`, which must not exist yet. The deck must already be
// checked (names, keys). On failure `error` says what went wrong.
bool writeCollection(const AnkiDeck &deck, const QString &path, const QDateTime &now, QString *error = nullptr);

} // namespace orvalen::exporting::anki
