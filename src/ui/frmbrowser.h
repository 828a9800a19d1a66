// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/appcontext.h"

#include <QWidget>

class QTextBrowser;

namespace orvalen {

// The web view window: a fixed-size window with a title bar and a close box
// that shows the local page BrowserTarget names when it is created. Closing
// destroys it. Links between local pages are followed inside; web and mail
// links go to the system's programs.
class frmBrowser : public QWidget {
    Q_OBJECT
public:
    explicit frmBrowser(const AppContext &app, QWidget *parent = nullptr);

    QTextBrowser *brwWebBrowser() const { return m_browser; }

    // The browser's size for the window's inner size: 200 twips less in each
    // direction, never below zero.
    static QSize browserSize(QSize inner);
    // The window's inner size on a screen with this free area: as designed
    // where that fits with the window system's frame, else what fits.
    static QSize sizeOnScreen(QSize available);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void navigate(const QString &target);

    QTextBrowser *m_browser;
};

} // namespace orvalen
