// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "export/exportformat.h"

#include <QString>

#include <optional>

namespace orvalen::exporting {

// Why `path` cannot take an export of `format`; nothing when it can. A
// takes export goes to a folder (a path without a suffix, not there yet) or
// a .zip file; every other format to a file with the format's suffix. An
// existing file is replaced (the dialog asked); an existing folder never.
std::optional<ExportProblem> refusalOfOutput(const QString &path, ExportFormat format);

// The suffix a format's file ends in (".apkg"), empty for a takes folder.
QString suffixOf(ExportFormat format);

// A file name made from a title the learner gave (an imported course may be
// called anything): no path separators, quotes, control characters or
// characters other systems refuse in names; never empty, never hidden.
QString safeFileName(const QString &title);

// A path next to `target` where the export is written before it is whole;
// renamed over `target` by commit(), removed otherwise. Nothing is made until
// the writer creates it (a file or, for a takes folder, a folder).
class PendingOutput {
public:
    explicit PendingOutput(QString target);
    ~PendingOutput();
    PendingOutput(const PendingOutput &) = delete;
    PendingOutput &operator=(const PendingOutput &) = delete;

    QString path() const { return m_pending; }
    QString target() const { return m_target; }
    // Renames the pending file or folder to the target; false with `error`
    // when it cannot (the pending one is then removed).
    bool commit(QString *error);

private:
    QString m_target;
    QString m_pending;
    bool m_committed = false;
};

} // namespace orvalen::exporting
