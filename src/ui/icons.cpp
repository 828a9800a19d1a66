// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/icons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The resource lives in a static library: make sure it is registered.
static void initIconResource()
{
    Q_INIT_RESOURCE(orvalen_icons);
}

namespace orvalen {

static QString iconPath(const QString &name)
{
    // A function-local static is initialised once, and thread-safely, so the resource is
    // registered on the first path lookup and never again.
    static const bool once = (initIconResource(), true);
    Q_UNUSED(once);
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

QPixmap iconPixmap(const QString &name, QSize size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(iconPath(name));
    if (!renderer.isValid() || size.isEmpty())
        return {};
    // The buffer is in physical pixels. A 32×32 size at ratio 2 gives a 64×64 pixmap, drawn into a
    // 32×32 logical rectangle.
    QPixmap pm(size * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QPainter p(&pm);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return pm;
}

QIcon appIcon()
{
    QIcon icon;
    // The same picture is rendered at six square sizes so each use can pick the closest one.
    for (int side : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(iconPixmap(QStringLiteral("orvalen"), QSize(side, side), 1.0));
    return icon;
}

} // namespace orvalen
