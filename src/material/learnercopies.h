// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

namespace orvalen {

// The learner's own files: the sentence database (the notebook marks are
// written into it) and the default recording. An installed program folder is
// read-only, so there the learner works on copies in a per-user folder.
struct LearnerCopies {
    QString folder; // where cEnglish.mdb and Recorder.wav are read and written
    QString notice; // for the learner when something had to be set aside; else empty
};

// Decides where the learner's files live. A program folder that can be
// written (the build folder, a portable copy) is used as it is. Otherwise the
// files are copied into `userFolder` at the first start; when the program
// folder later holds a different database (an upgrade), the learner's copy
// takes its courses and keeps its notebook. A copy that cannot be made leaves
// the learner on the program folder, read-only.
LearnerCopies prepareLearnerCopies(const QString &programFolder, const QString &userFolder);
// The same with the answer to whether the program folder can be written
// given, so the rule is tried without a read-only folder at hand.
LearnerCopies prepareLearnerCopies(const QString &programFolder, const QString &userFolder, bool programFolderWritable);

// Replaces the database `learnerCopy` by `installed` with the notebook of
// `learnerCopy`, matched by Chinese text. `learnerCopy` is replaced at once,
// only once the merged file is complete.
bool mergeNewerDatabase(const QString &installed, const QString &learnerCopy, QString *error);

// Whether files can be created in `folder`: tried, not guessed from the
// permission bits (a read-only mount, access lists).
bool folderIsWritable(const QString &folder);

} // namespace orvalen
