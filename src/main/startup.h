// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/appcontext.h"
#include "app/dialogs.h"
#include "app/settingsstore.h"
#include "app/singleinstance.h"

#include <memory>

namespace orvalen {

class Trainer;

// Start-up: refuses to run beside a running copy (a message box
// "本程序已经启动！" with an empty caption, and nothing is read or written),
// builds AppTitle and AppDir, loads the main window and shows it centred.
// Returns the running program, or nothing when another copy runs.
std::unique_ptr<Trainer> Main(AppContext &app, Dialogs &dialogs, SingleInstance &instance,
                              const SettingsStore &settings);

// Program-wide set-up of the user interface: font substitutes, the toolkit's
// own texts in Chinese, window icon and the menu entry it comes from, and no
// quitting behind the learner's back (only the closing sequence and the
// about window's exit end the program). A file-size limit makes writes fail
// instead of ending the program.
void prepareApplication();

} // namespace orvalen
