// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/settingsstore.h"
#include "materialfixture.h"
#include "scripteddialogs.h"
#include "ui/frmtrue.h"

#include <QStringList>

#include <memory>

namespace orvalen::test {

// A main window on a temporary program folder. Its settings live in an INI
// file of the folder; ending the program is recorded, not done.
class MainWindowHarness {
public:
    explicit MainWindowHarness(bool load = true);

    MaterialFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmTrue> window;
    int endCalls = 0;
    QStringList events; // hooks in the order they ran

    QString iniPath() const;
    SettingsStore store() const;
    // Writes a file below the program folder ("help/readme.html").
    void writeFile(const QString &relative, const QByteArray &contents) const;
    // Shows the window and waits until it is active.
    bool showActive();
};

// The settings as the INI file holds them: "AudioFile=…" lines in key order,
// empty when the file was never written.
QStringList storedSettings(const QString &iniPath);

} // namespace orvalen::test
