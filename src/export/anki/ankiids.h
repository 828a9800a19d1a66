// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers
#pragma once

#include <QSet>
#include <QString>

#include <cstdint>

// Stable keys for the package: the same input gives the same GUIDs and ids
// on every export, so importing a later export updates the cards already
// there instead of adding copies.
namespace orvalen::exporting::anki {

// An id in the range of millisecond times (2001 to 2033), as the importer
// expects of note, card, deck and note-type ids, derived from `key`.
qint64 stableId(const QString &key);

// stableId(key), moved on to the next free value when `taken` holds it;
// the value is added to `taken`.
qint64 uniqueStableId(const QString &key, QSet<qint64> &taken);

// The note's GUID: 64 bits of a hash of the key, in the 91-character
// alphabet the program's own GUIDs use.
QString noteGuid(const QString &guidSource);

// The checksum of a note's first field that the importer's duplicate check
// reads: the first 32 bits of the SHA-1 of the field's text.
qint64 fieldChecksum(const QString &plainText);

} // namespace orvalen::exporting::anki
