// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

namespace orvalen {

// The learner's own files (the practice history, recordings, the notebook)
// are for the learner's eyes: their folder is 0700 and each file 0600,
// whatever the umask.

// Makes the folder (and its parents) as needed and closes it to others;
// false only when it cannot be made.
bool makePrivateFolder(const QString &folder);
// Closes an existing file to others (the owner's own rights stay as they
// are); false if it cannot be changed.
bool makePrivateFile(const QString &path);
// Creates an empty file that only the owner can read and write, failing
// (with errno set) when it exists or cannot be made.
bool createPrivateFile(const QString &path);

} // namespace orvalen
