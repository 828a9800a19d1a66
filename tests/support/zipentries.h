// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace orvalen::test {

// Every file of a ZIP by its name in the archive; empty when it cannot be
// opened. An entry that reads short holds "short read", so a check on its
// bytes fails instead of passing on a half.
QMap<QString, QByteArray> zipEntries(const QString &zipPath);

// Unpacks every file of a ZIP into `folder`; their names in the archive.
QStringList unzipInto(const QString &zipPath, const QString &folder);

} // namespace orvalen::test
