// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "export/exportselection.h"

#include <QByteArray>
#include <QDate>

#include <atomic>
#include <functional>

class QIODevice;

namespace orvalen::exporting {

// A bilingual transcript as a page of its own: the course's name and the
// date at the top, then each sentence numbered, its English, its Chinese and
// its note.
QByteArray transcriptHtml(const ExportSelection &selection, const QDate &date);

// The same printed on A4 pages as PDF, the course's name and the date at
// the top of every page, the fonts (the Chinese ones too) embedded. Needs a
// QGuiApplication. False with `error` when the device would not take it or
// `cancel` was set; `progress` hears pages done and the number of pages.
bool writeTranscriptPdf(const ExportSelection &selection, const QDate &date, QIODevice *device,
                        const std::function<void(int done, int total)> &progress, const std::atomic<bool> *cancel,
                        QString *error);

} // namespace orvalen::exporting
