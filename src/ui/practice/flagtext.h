// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

namespace orvalen::ui {

// A flagged boundary's reason as the learner reads it, from the reason the
// command line prints and the library stores; an unknown one as it stands.
QString flagTextForLearner(const QString &storedReason);

// A message of the import or the library as the learner reads it: what
// failed and the system's reason ("Permission denied", "No space left on
// device", ...) in Chinese; file names and anything unknown as they stand.
QString systemReasonsForLearner(QString message);

} // namespace orvalen::ui
