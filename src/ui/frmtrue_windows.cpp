// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Commands of the main window that open other views: the material text,
// the web view, the about window and the feedback mail.
#include "ui/frmtrue.h"

#include "material/materialtext.h"
#include "ui/contact.h"
#include "ui/frmabout.h"
#include "ui/frmbrowser.h"
#include "ui/look.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace orvalen {

void frmTrue::mnuTxt_Click(int index)
{
    const auto busy = [this] {
        ui.Label3->setText(QStringLiteral("正在处理,请稍候...."));
        ui.Label3->repaint(); // reading does not return to the event loop
    };
    QString text;
    switch (index) {
    case 0:
        text = ShowMaterialText(*m_db, QStringLiteral("900"), false, busy);
        break;
    case 1:
        text = ShowMaterialText(*m_db, QStringLiteral("365"), false, busy);
        break;
    // The notebook: the marked sentences of both materials, "365" first.
    case 2:
        text = ShowNotebookText(*m_db, busy);
        // An empty box would look like a failure to read.
        if (text.isEmpty() && notebookReadable(*m_db))
            text = QStringLiteral("\r\n          ") + emptyNotebookMessage();
        break;
    default:
        return;
    }
    ui.Label3->setText(m_app.AppTitle);
    setText2(text);
}

void frmTrue::mnuHelp_Click()
{
    m_app.BrowserTarget = m_app.file(u"help/readme.html");
    showWebView();
}

void frmTrue::mnuOral_Click()
{
    m_app.BrowserTarget = m_app.file(u"about/index.html");
    showWebView();
}

void frmTrue::showWebView()
{
    const QString target = m_app.BrowserTarget;
    if (isWebAddress(target)) {
        QDesktopServices::openUrl(QUrl(target.trimmed()));
        return;
    }
    // The view navigates only when it is created; an open one is just
    // shown again on the page it holds.
    if (!m_browser) {
        m_browser = new frmBrowser(m_app);
        centreOnScreen(m_browser);
    }
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
}

void frmTrue::mnuAbout_Click()
{
    hide(); // the player goes on playing
    if (!m_about) {
        m_about = new frmAbout(*this);
        centreOnScreen(m_about);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
    m_about->cmdTrue()->setText(QStringLiteral("返回(&R)"));
}

void frmTrue::mnuFeedBack_Click()
{
    // No mail program is not reported.
    QDesktopServices::openUrl(feedbackMail());
}

} // namespace orvalen
