// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "main/startup.h"

#include "app/installlayout.h"
#include "app/startuptrace.h"
#include "main/trainer.h"
#include "material/learnercopies.h"
#include "ui/icons.h"
#include "ui/look.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

#include <csignal>

namespace orvalen {

namespace {

// Every text of the program is Chinese, and so are its questions ("选“否”
// 将放弃这段录音"): the toolkit's own buttons and dialogs (是/否, 确定/取消,
// the file dialogs) speak Chinese too, whatever the system's language. Where
// the toolkit's translations are missing they stay as they are.
void installToolkitTexts()
{
    auto *texts = new QTranslator(QCoreApplication::instance());
    const QString places[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString &place : places) {
        if (texts->load(QStringLiteral("qtbase_zh_CN"), place)) {
            QCoreApplication::installTranslator(texts);
            return;
        }
    }
    delete texts;
}

// Under a file-size limit the system would kill the program in the middle
// of a recording, without a word. Ignored, the signal turns into a failed
// write, which the recorder reports as it does a full disk.
void ignoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace

void prepareApplication()
{
    ignoreFileSizeSignal();
    installFontSubstitutes();
    installToolkitTexts();
    QApplication::setWindowIcon(appIcon());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication::setQuitOnLastWindowClosed(false);
}

std::unique_ptr<Trainer> Main(AppContext &app, Dialogs &dialogs, SingleInstance &instance,
                              const SettingsStore &settings)
{
    if (!instance.acquire()) {
        // AppTitle is not built yet: the box has an empty caption.
        dialogs.message(QStringLiteral("本程序已经启动！"), app.AppTitle, MsgButtons::Ok, MsgIcon::None);
        return nullptr;
    }
    startupCheckpoint("single instance");
    app.AppTitle = appTitle();
    app.AppDir = appDirOfExecutable();
    // An installed program folder is read-only: the learner's notebook and
    // recording live in copies of their own.
    const LearnerCopies copies =
        prepareLearnerCopies(app.AppDir, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    app.LearnerDir = appDirFromFolder(QDir::toNativeSeparators(copies.folder), nativeSeparator());
    if (!copies.notice.isEmpty())
        dialogs.message(copies.notice, app.AppTitle, MsgButtons::Ok, MsgIcon::Exclamation);

    auto trainer = std::make_unique<Trainer>(app, dialogs, settings);
    startupCheckpoint("window made");
    trainer->start();
    return trainer;
}

} // namespace orvalen
