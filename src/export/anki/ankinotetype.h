// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers
#pragma once

#include "export/anki/ankipackage.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The program's own note type: fields English, Chinese, Note, Audio, Take and
// two cards, "Listen" (hear it, say it, check the English) and "Read" (read
// the Chinese, say it in English).
namespace orvalen::exporting::anki {

enum Template { Listen = 0, Read = 1 };

// Fixed, so a later export updates the note type a first import made.
qint64 noteTypeId();

QJsonObject noteTypeJson(qint64 deckId, qint64 modifiedSecs);

// The note's fields as stored: escaped HTML for the texts, [sound:…] for the
// media, joined by the 0x1f separator.
QString joinedFields(const AnkiNote &note);

// The templates whose front would show something for this note; a card is
// written for each.
QList<Template> cardTemplates(const AnkiNote &note);

// Plain text as HTML: <, > and & escaped, line breaks as <br>.
QString htmlText(const QString &plain);

} // namespace orvalen::exporting::anki
