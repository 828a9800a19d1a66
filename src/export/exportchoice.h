// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "export/exportformat.h"
#include "export/exportselection.h"

#include <QVector>

#include <optional>

namespace orvalen {
struct PracticeMaterial;
}

namespace orvalen::exporting {

// What the export dialog offers to export.
enum class ExportScope { Material, Rows, Notebook, Search, ReviewedToday };

// The learner's choices in the dialog, and what the window knows of them.
struct ExportChoice {
    ExportScope scope = ExportScope::Material;
    int material = 0; // index into the materials: the one on show
    int firstRow = 1; // Rows only, from 1
    int lastRow = 1;
    QString searchText;               // Search only: the search box's text
    QList<SentenceKey> reviewedToday; // ReviewedToday only: read by the caller
};

// The selection the choice names, titled for its files; nothing with the
// problem (in both languages) when it names nothing that can be exported.
std::optional<ExportSelection> selectionOfChoice(const ExportChoice &choice, const QVector<PracticeMaterial> &materials,
                                                 ExportProblem *problem);

// The file name the save dialog proposes: the title made safe and the
// format's suffix (a folder's name for takes).
QString suggestedFileName(const ExportSelection &selection, ExportFormat format);

} // namespace orvalen::exporting
