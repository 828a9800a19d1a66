// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "material/sentencekey.h"

#include <QString>

namespace orvalen {

// The lookup the learner database's migration places its records of before
// the sentence ids with. `database` is the sentence database the program
// works on; the rows of the records are read in the edition they were made
// against: the one kept beside it when a newer edition took its place
// (editionBeforeIdsPath), else the database itself. Each row's sentence is
// found in the database as the notebook's marks are carried (carryMarks);
// "notebook" rows count the marked sentences, 每日一句's first.
// The files are read at the first question, not before.
RowKeyLookup rowKeysOf(const QString &database);

// A sentence's key where its database has no ids (an edition from before
// them): the row stands in, negated, so it never meets a real id.
inline qint64 keyOfRowWithoutId(int row)
{
    return -qint64(row);
}

} // namespace orvalen
