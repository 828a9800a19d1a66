// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/appcontext.h"

#include "app/installlayout.h"
#include "app/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace orvalen {

QChar nativeSeparator()
{
    return QDir::separator();
}

QString AppContext::file(QStringView relative) const
{
    QString name = relative.toString();
    name.replace(QLatin1Char('/'), nativeSeparator());
    // Plain concatenation with no path cleaning. AppDir already ends in the separator, so on
    // Windows "source/900.sec" becomes AppDir followed by "source\900.sec".
    return AppDir + name;
}

QString AppContext::learnerFile(QStringView relative) const
{
    QString name = relative.toString();
    name.replace(QLatin1Char('/'), nativeSeparator());
    // An empty LearnerDir falls back to AppDir, so the learner's files then sit in the program
    // folder.
    return (LearnerDir.isEmpty() ? AppDir : LearnerDir) + name;
}

QString buildAppTitle(int major, int minor)
{
    return QStringLiteral("Orvalen %1.%2 \uFF0D真人语音").arg(major).arg(minor);
}

QString appTitle()
{
    return buildAppTitle(kVersionMajor, kVersionMinor);
}

QString appDirFromFolder(const QString &folder, QChar separator)
{
    // "/opt/app" becomes "/opt/app/", while "/" stays as it is.
    if (folder.endsWith(separator))
        return folder;
    return folder + separator;
}

QString programFolderFor(const QString &executableFolder, const QString &installedData)
{
    const QDir beside(executableFolder);
    const QString database = QStringLiteral("cEnglish.mdb");
    QString folder = executableFolder;
    // The installed folder is tried only when the database file is missing beside the executable
    // and a relative path is given. cleanPath folds ".../bin/../share/orvalen" to
    // ".../share/orvalen". If neither folder holds the file, the executable's folder is kept.
    if (!beside.exists(database) && !installedData.isEmpty()) {
        const QString installed = QDir::cleanPath(beside.filePath(installedData));
        if (QDir(installed).exists(database))
            folder = installed;
    }
    // Converting to native separators first means the trailing-separator test compares against the
    // same separator it appends.
    return appDirFromFolder(QDir::toNativeSeparators(folder), nativeSeparator());
}

QString appDirOfExecutable()
{
    return programFolderFor(QCoreApplication::applicationDirPath(), QString::fromUtf8(kDataFromExecutable));
}

} // namespace orvalen
