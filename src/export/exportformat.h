// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <optional>

namespace orvalen::exporting {

enum class ExportFormat { Apkg, Pdf, Html, Srt, Lrc, Takes };

// The command line's name of a format ("apkg", "pdf", ...), and back.
QString formatName(ExportFormat format);
std::optional<ExportFormat> formatOfName(const QString &name);

// What went wrong, in both languages: the window says it in Chinese, the
// command line in English, as everywhere else.
struct ExportProblem {
    QString english;
    QString chinese;
};

} // namespace orvalen::exporting
