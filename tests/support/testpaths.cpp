// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "testpaths.h"

#include "app/appcontext.h"

#include <QDir>

namespace orvalen::test {

// ctest passes both folders in the environment; the program itself reads none.
QString programDir()
{
    return appDirFromFolder(QDir::toNativeSeparators(qEnvironmentVariable("ORVALEN_PROGRAM_DIR")), nativeSeparator());
}

QString sourceDir()
{
    return qEnvironmentVariable("ORVALEN_SOURCE_DIR");
}

QVersionNumber builtVersion()
{
    return QVersionNumber::fromString(QStringLiteral(ORVALEN_BUILD_VERSION));
}

QString builtTitle()
{
    const QVersionNumber v = builtVersion();
    return QStringLiteral("Orvalen %1.%2 \uFF0D真人语音").arg(v.majorVersion()).arg(v.minorVersion());
}

} // namespace orvalen::test
