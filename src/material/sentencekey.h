// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace orvalen {

// What the learner's records (takes, the practice log, the last place) name
// a sentence by: its course and the id the course gave it once. Unlike the
// row, the id stays with the sentence when lines are inserted, moved or
// mended. A built-in course's ids come from its source; an imported course's
// from its own table.
struct SentenceKey {
    QString course; // "900", "365", "import:<id>"
    qint64 id = 0;  // 0: not known

    bool isValid() const { return !course.isEmpty() && id != 0; }
    friend bool operator==(const SentenceKey &, const SentenceKey &) = default;
};

// Which sentence a record of a material's row from before the ids names:
// (material "900", "365" or "notebook", row from 1) to its key; a key with
// id 0 when the row has no sentence any more; nullopt when the sentence
// database cannot be read now, so nothing can be told. Given by the owner of
// the sentence database to the learner database's migration.
using RowKeyLookup = std::function<std::optional<SentenceKey>(const QString &material, int row)>;

} // namespace orvalen
