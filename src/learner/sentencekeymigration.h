// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "learner/learnermigrations.h"

namespace orvalen {

// Version 4 of the learner database: the takes, the practice log and the
// last place of each material name their sentence by its stable key instead
// of its row. The records of before are given their keys as the notebook's
// marks are carried into a newer course (the context's row lookup, for the
// built-in courses; an imported course's rows are its first ids). A record
// whose sentence cannot be found keeps its row and no key: it stays in the
// file, shown nowhere. Fails, changing nothing, when there are records of
// the built-in courses and no lookup to place them with.
bool moveRecordsToSentenceKeys(QSqlDatabase &db, const LearnerMigrationContext &context, QString *error);

} // namespace orvalen
