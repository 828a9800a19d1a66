// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QList>
#include <QString>

namespace orvalen::test {

// The end marks (sndbegin) of a bundled course ("900", "365") in the built
// program folder, in row order; empty when the database cannot be read.
QList<int> builtCourseMarks(const QString &code);

} // namespace orvalen::test
