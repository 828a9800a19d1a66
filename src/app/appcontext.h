// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace orvalen {

// The application-wide texts. One instance lives for the whole run, made by
// start-up; tests make their own.
struct AppContext {
    QString AppTitle;      // caption of every message box and input box
    QString AppDir;        // the program folder, always ending in the separator
    QString BrowserTarget; // what the web view opens when it is created
    // The folder of the learner's own files (cEnglish.mdb, Recorder.wav),
    // ending in the separator: a per-user copy where the program folder
    // cannot be written; empty means AppDir.
    QString LearnerDir;

    // AppDir followed directly by a fixed relative name written with '/',
    // which becomes the platform's separator ("source/900.sec").
    QString file(QStringView relative) const;
    // The same under LearnerDir, for the files the learner writes.
    QString learnerFile(QStringView relative) const;
};

// "Orvalen 3.0 －真人语音" for version 3.0.
QString buildAppTitle(int major, int minor);

// The title of this build, from the version record.
QString appTitle();

// The folder rule: append the separator unless the folder already ends in it
// (a drive root "C:\" or "/").
QString appDirFromFolder(const QString &folder, QChar separator);

// AppDir for the running executable, in native separators: its own folder
// when the database is there (the build folder, a portable copy), else the
// installed data folder relative to it (bin/../share/orvalen) when the
// database is there, else its own folder again.
QString appDirOfExecutable();

// The same rule for an executable in `executableFolder`, which
// `installedData` (relative to it, with '/') may hold the data of.
QString programFolderFor(const QString &executableFolder, const QString &installedData);

// The native separator of this platform: '\' on Windows, '/' elsewhere.
QChar nativeSeparator();

} // namespace orvalen
