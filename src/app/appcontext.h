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

    // AppDir followed directly by a fixed relative name written with '/',
    // which becomes the platform's separator ("source/900.sec").
    QString file(QStringView relative) const;
};

// "Orvalen 3.0 －真人语音" for version 3.0.
QString buildAppTitle(int major, int minor);

// The title of this build, from the version record.
QString appTitle();

// The folder rule: append the separator unless the folder already ends in it
// (a drive root "C:\" or "/").
QString appDirFromFolder(const QString &folder, QChar separator);

// AppDir for the running executable, in native separators.
QString appDirOfExecutable();

// The native separator of this platform: '\' on Windows, '/' elsewhere.
QChar nativeSeparator();

} // namespace orvalen
