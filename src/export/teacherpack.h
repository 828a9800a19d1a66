// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "export/exportselection.h"

#include <QByteArray>
#include <QDate>

#include <atomic>
#include <functional>

namespace orvalen::exporting {

// The page a teacher opens: each sentence with the model's clip and the
// learner's takes side by side. `clip(i)` and `takes(i)` name the files of
// sentence i relative to the page.
QByteArray teacherPage(const ExportSelection &selection, const QDate &date, const std::function<QString(int)> &clip,
                       const std::function<QStringList(int)> &takes);

// Fills the folder `folder` (made by the caller, empty) with index.html,
// clips/ (the model's MP3 clips) and takes/ (the learner's takes as FLAC).
// False with `error` on a failure or when `cancel` was set.
bool fillTeacherFolder(const ExportSelection &selection, const QDate &date, const QString &folder,
                       const std::function<void(int, int)> &progress, const std::atomic<bool> *cancel, QString *error);

// Zips the folder's files into `zipPath` (a new file), named inside by
// their place in the folder. The audio is stored, the page compressed.
bool zipFolder(const QString &folder, const QString &zipPath, const std::atomic<bool> *cancel, QString *error);

} // namespace orvalen::exporting
