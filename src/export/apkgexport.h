// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "export/exportselection.h"

#include <atomic>
#include <functional>

namespace orvalen::exporting {

// The selection as a package of cards: each sentence's clip rendered to MP3
// in a temporary folder, then the package written to `outPath` (the writer
// itself renames it into place when whole). With `withTakes` a card carries
// the learner's preferred take. False with `error` (cancel included).
bool writeApkgExport(const ExportSelection &selection, const QString &outPath, bool withTakes,
                     const std::function<void(int, int)> &progress, const std::atomic<bool> *cancel, bool *wasCancelled,
                     QString *error);

} // namespace orvalen::exporting
