// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "export/exportformat.h"
#include "export/exportselection.h"

#include <QDate>

#include <atomic>
#include <functional>

namespace orvalen::exporting {

struct ExportRequest {
    ExportSelection selection; // with its takes attached when withTakes
    ExportFormat format = ExportFormat::Pdf;
    QString out;
    bool withTakes = false; // a package's cards carry the learner's take
    QDate date;             // on the transcript; today unless given
};

struct ExportOutcome {
    bool ok = false;
    bool cancelled = false;
    ExportProblem problem; // when not ok
};

using ExportProgress = std::function<void(int done, int total)>;

// Writes the export: everything under a temporary name beside `out`,
// renamed when whole, so a refusal, a failure or a cancel leaves nothing
// (and a file that was at `out` stays as it was). Blocking, file work and
// rendering: call it on a worker. A PDF needs a QGuiApplication.
ExportOutcome runExport(const ExportRequest &request, const ExportProgress &progress, const std::atomic<bool> *cancel);

} // namespace orvalen::exporting
