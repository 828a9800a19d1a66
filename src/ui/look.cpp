// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/look.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace orvalen {

QFont designFont(const QString &family, qreal pointSize, bool bold)
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

void installFontSubstitutes()
{
    // Song, FangSong and Kai are all serif faces; Noto Serif CJK SC is the
    // nearest face that Debian's fonts-noto-cjk brings.
    const QStringList serif{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                            QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC")};
    for (const char *family : {"宋体", "新宋体", "仿宋_GB2312", "楷体_GB2312"}) {
        const QString name = QString::fromUtf8(family);
        if (!QFontDatabase::hasFamily(name))
            QFont::insertSubstitutions(name, serif);
    }
}

void setBackground(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Button, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setFieldColours(QWidget *w, const QColor &background, const QColor &text)
{
    QPalette p = w->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        p.setColor(role, background);
    for (QPalette::ColorRole role :
         {QPalette::Text, QPalette::ButtonText, QPalette::WindowText, QPalette::PlaceholderText})
        p.setColor(role, text);
    w->setPalette(p);
}

void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

void centreOnScreen(QWidget *w)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    QRect frame = w->frameGeometry();
    // Before it is first shown a framed window has no frame yet: count the
    // title bar it will get, or the bar may end up above the screen.
    if (!(w->windowFlags() & Qt::FramelessWindowHint) && frame == w->geometry())
        frame.adjust(0, 0, kFrameRoomWidth, kFrameRoomHeight);
    frame.moveCenter(free.center());
    frame.moveLeft(std::max(free.left(), std::min(frame.left(), free.right() + 1 - frame.width())));
    frame.moveTop(std::max(free.top(), std::min(frame.top(), free.bottom() + 1 - frame.height())));
    w->move(frame.topLeft());
}

} // namespace orvalen
