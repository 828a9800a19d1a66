// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QSqlDatabase>
#include <QString>

#include "material/sentencekey.h"

namespace orvalen {

// Lists again the take files found in `folder` in a learner database that
// lost its list (a damaged one set aside): each file's name holds its course
// and the sentence's id ("900-s12-20261213-071502-123.flac", "import_7-s3-…"),
// or, from an earlier version, the row, which `rowKeys` turns into the key.
// Its length comes from the file. Files already listed, files whose sentence
// cannot be told and names of another shape are left alone. Returns how many
// were listed.
int relistTakesOnDisk(QSqlDatabase db, const QString &folder, const RowKeyLookup &rowKeys);

} // namespace orvalen
