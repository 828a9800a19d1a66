// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/frmbrowser.h"

#include "ui/icons.h"
#include "ui/look.h"
#include "ui/twips.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>

namespace orvalen {

frmBrowser::frmBrowser(const AppContext &app, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmBrowser"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(appIcon());
    setBackground(this, kLightBlue);
    m_browser->setObjectName(QStringLiteral("brwWebBrowser"));
    m_browser->move(twips(120), twips(120));
    // Web and mail links leave for the system's programs; local links stay.
    m_browser->setOpenExternalLinks(true);
    // A small or scaled screen would otherwise have the title bar and the
    // close box off screen.
    QScreen *screen = QGuiApplication::primaryScreen();
    setFixedSize(screen ? sizeOnScreen(screen->availableGeometry().size()) : twipsSize(11955, 8025));

    navigate(app.BrowserTarget);
    setWindowTitle(app.AppTitle);
}

void frmBrowser::navigate(const QString &target)
{
    const QFileInfo page(target);
    if (!page.isFile()) {
        m_browser->setHtml(QStringLiteral("<p>找不到网页：%1</p>").arg(target.toHtmlEscaped()));
        return;
    }
    m_browser->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
}

QSize frmBrowser::sizeOnScreen(QSize available)
{
    const QSize room(kFrameRoomWidth, kFrameRoomHeight);
    return twipsSize(11955, 8025).boundedTo(available - room).expandedTo(QSize(1, 1));
}

QSize frmBrowser::browserSize(QSize inner)
{
    return QSize(qMax(0, inner.width() - twips(200)), qMax(0, inner.height() - twips(200)));
}

void frmBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_browser->resize(browserSize(size()));
}

} // namespace orvalen
