// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "uifixture.h"

#include "ui/look.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

namespace orvalen::test {

namespace {

// The handler that was in place before quietOffscreenNotes was installed. Notes that are kept go
// on to it, and when it is null they are dropped.
QtMessageHandler previousHandler = nullptr;

// The offscreen platform notes every raise() and size hint it cannot honour;
// those notes say nothing about the program.
void quietOffscreenNotes(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Only notes whose text begins with this phrase are dropped; every other message goes on
    // unchanged.
    if (text.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

MainWindowHarness::MainWindowHarness(bool load)
{
    installFontSubstitutes(); // as the program does at start-up
    // A static set by a comma expression installs the handler once per process, however many
    // harnesses are made. A second install would make previousHandler point at quietOffscreenNotes
    // itself.
    static const bool quiet = (previousHandler = qInstallMessageHandler(quietOffscreenNotes), true);
    Q_UNUSED(quiet);
    // The window gets the folder's app context, the scripted dialogs and a store on iniPath(), so
    // its settings are written into the temporary folder.
    window = std::make_unique<frmTrue>(folder.app, dialogs, store());
    // Each time the program would end, endCalls is incremented and "end" is appended to events,
    // and the test process goes on.
    window->hooks.EndProgram = [this] {
        ++endCalls;
        events << QStringLiteral("end");
    };
    // With load false the window is built but not loaded, so a test can prepare files and call
    // load() itself.
    if (load)
        window->load();
}

QString MainWindowHarness::iniPath() const
{
    return folder.app.file(u"settings.ini");
}

SettingsStore MainWindowHarness::store() const
{
    return SettingsStore::atFile(iniPath(), QStringLiteral("orvalen"));
}

void MainWindowHarness::writeFile(const QString &relative, const QByteArray &contents) const
{
    const QString path = folder.app.file(relative);
    // Missing parent folders are made first, e.g. help/ for "help/readme.html". A failed open or a
    // short write stops the run with qFatal.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
        qFatal("cannot write %s", qPrintable(path));
}

bool MainWindowHarness::showActive()
{
    window->show();
    window->activateWindow();
    // False when the window did not become active within QTest's default wait.
    return QTest::qWaitForWindowActive(window.get());
}

QStringList storedSettings(const QString &iniPath)
{
    // A file that was never written gives an empty list without creating the file through
    // QSettings.
    if (!QFileInfo::exists(iniPath))
        return {};
    QSettings s(iniPath, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Main"));
    QStringList out;
    // Only the keys of the Main group are listed, each as key=value with the value turned to text
    // by toString().
    for (const QString &key : s.childKeys())
        out << key + QLatin1Char('=') + s.value(key).toString();
    return out;
}

} // namespace orvalen::test
