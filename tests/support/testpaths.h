#pragma once

#include <QString>

namespace orvalen::test {

// The program folder laid out by the build (with the bundled courses),
// ending in the separator like AppDir.
QString programDir();

// The source tree's root, for reading data/ files.
QString sourceDir();

} // namespace orvalen::test
