// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/startuptrace.h"
#include "main/commandline.h"
#include "main/startup.h"
#include "main/trainer.h"
#include "ui/frmtrue.h"
#include "ui/qtdialogs.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char *argv[])
{
    // The arguments are read as text before QApplication exists, so --help and --version are
    // answered without starting the toolkit.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<int> exitCode = orvalen::answerCommandLine(arguments))
        return *exitCode;

    orvalen::startupCheckpoint("main");
    QApplication application(argc, argv);
    orvalen::startupCheckpoint("application made");
    orvalen::prepareApplication();
    orvalen::startupCheckpoint("application prepared");

    // Settings and the single-instance lock go by the executable's base name.
    const QString baseName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // These objects are declared before the trainer, so they are destroyed after it and outlive
    // whatever Main keeps of them.
    orvalen::SingleInstance instance(baseName);
    orvalen::QtDialogs dialogs;
    orvalen::AppContext app;

    const auto trainer = orvalen::Main(app, dialogs, instance, orvalen::SettingsStore(baseName));
    // An empty result from Main ends the program with 0 and never enters the event loop.
    if (!trainer)
        return 0;
    return application.exec();
}
