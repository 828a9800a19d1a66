#include "app/appcontext.h"

#include "app/version.h"

#include <QCoreApplication>
#include <QDir>

namespace orvalen {

QChar nativeSeparator()
{
    return QDir::separator();
}

QString AppContext::file(QStringView relative) const
{
    QString name = relative.toString();
    name.replace(QLatin1Char('/'), nativeSeparator());
    return AppDir + name;
}

QString buildAppTitle(int major, int minor)
{
    return QStringLiteral("Orvalen %1.%2 \uFF0D真人语音").arg(major).arg(minor);
}

QString appTitle()
{
    return buildAppTitle(version::major, version::minor);
}

QString appDirFromFolder(const QString &folder, QChar separator)
{
    if (folder.endsWith(separator))
        return folder;
    return folder + separator;
}

QString appDirOfExecutable()
{
    return appDirFromFolder(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()),
                            nativeSeparator());
}

} // namespace orvalen
