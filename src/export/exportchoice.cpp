// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "export/exportchoice.h"

#include "export/exportoutput.h"
#include "practice/practicematerial.h"

namespace orvalen::exporting {

namespace {

// Returns the first material with the notebook key, or null when there is none. The pointer points
// into `materials`.
const PracticeMaterial *notebookIn(const QVector<PracticeMaterial> &materials)
{
    for (const PracticeMaterial &m : materials)
        if (m.key == kNotebookKey)
            return &m;
    return nullptr;
}

} // namespace

std::optional<ExportSelection> selectionOfChoice(const ExportChoice &choice, const QVector<PracticeMaterial> &materials,
                                                 ExportProblem *problem)
{
    // An index out of range leaves `out` empty for the scopes that need a material, which ends in
    // the generic problem further down.
    const bool hasMaterial = choice.material >= 0 && choice.material < materials.size();
    std::optional<ExportSelection> out;
    switch (choice.scope) {
    case ExportScope::Material:
        if (hasMaterial)
            out = wholeMaterial(materials[choice.material]);
        break;
    case ExportScope::Rows:
        if (hasMaterial) {
            QString why;
            out = rowsOf(materials[choice.material], choice.firstRow, choice.lastRow, &why);
            // The first message is rowsOf's own explanation. The second is built here from the
            // title, the sentence count and the rows asked for.
            if (!out) {
                *problem = {why, QStringLiteral("“%1”共 %2 句，没有第 %3 到 %4 句。")
                                     .arg(materials[choice.material].title)
                                     .arg(materials[choice.material].sentences.size())
                                     .arg(choice.firstRow)
                                     .arg(choice.lastRow)};
                return std::nullopt;
            }
        }
        break;
    case ExportScope::Notebook:
        // The notebook is found by its key, so choice.material plays no part here.
        if (const PracticeMaterial *notebook = notebookIn(materials))
            out = wholeMaterial(*notebook);
        break;
    case ExportScope::Search:
        if (hasMaterial) {
            const PracticeMaterial &m = materials[choice.material];
            // The selection is titled with the material and the trimmed search text, joined by " ·
            // ".
            out = indexesOf(m, searchSentences(m, choice.searchText),
                            QStringLiteral("%1 · %2").arg(m.title, choice.searchText.trimmed()));
        }
        break;
    case ExportScope::ReviewedToday:
        // The reviewed keys are looked up across all materials, not just the one on show.
        out = sentencesOfKeys(materials, choice.reviewedToday, QStringLiteral("今日复习"));
        break;
    }
    // A missing material or notebook, a search with no hits and an empty review list all end in
    // this one problem.
    if (!out || out->sentences.isEmpty()) {
        *problem = {QStringLiteral("the selection holds no sentences"),
                    QStringLiteral("选中的范围里没有句子，没有可导出的内容。")};
        return std::nullopt;
    }
    return out;
}

QString suggestedFileName(const ExportSelection &selection, ExportFormat format)
{
    QString base = safeFileName(selection.title);
    // Only the takes format gets this extra word before the suffix.
    if (format == ExportFormat::Takes)
        base += QStringLiteral(" 录音");
    return base + suffixOf(format);
}

} // namespace orvalen::exporting
