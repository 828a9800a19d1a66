// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QVersionNumber>

namespace orvalen::test {

// The program folder laid out by the build (with the bundled courses),
// ending in the separator like AppDir.
QString programDir();

// The source tree's root, for reading data/ files.
QString sourceDir();

// The version the build gives the program (the project's version).
QVersionNumber builtVersion();
// The program's title for that version: "Orvalen <major>.<minor> －真人语音".
QString builtTitle();

} // namespace orvalen::test
