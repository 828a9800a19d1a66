#include "main/startup.h"

#include "main/trainer.h"
#include "ui/icons.h"
#include "ui/look.h"

#include <QApplication>

namespace orvalen {

void prepareApplication()
{
    installFontSubstitutes();
    QApplication::setWindowIcon(appIcon());
    QApplication::setQuitOnLastWindowClosed(false);
}

std::unique_ptr<Trainer> Main(AppContext &app, Dialogs &dialogs, SingleInstance &instance,
                              const SettingsStore &settings)
{
    if (!instance.acquire()) {
        // AppTitle is not built yet: the box has an empty caption.
        dialogs.message(QStringLiteral("本程序已经启动！"), app.AppTitle, MsgButtons::Ok,
                        MsgIcon::None);
        return nullptr;
    }
    app.AppTitle = appTitle();
    app.AppDir = appDirOfExecutable();

    auto trainer = std::make_unique<Trainer>(app, dialogs, settings);
    trainer->start();
    return trainer;
}

} // namespace orvalen
