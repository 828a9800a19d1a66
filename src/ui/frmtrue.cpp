// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/frmtrue.h"

#include "material/materialdb.h"
#include "ui/frmabout.h"
#include "ui/frmbrowser.h"
#include "ui/icons.h"
#include "ui/listcolumns.h"
#include "ui/look.h"
#include "ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QWindow>

namespace orvalen {

namespace {

// A load step that fails costs only itself.
template<typename F>
void continueOnError(F &&step)
{
    try {
        step();
    } catch (...) {}
}

} // namespace

frmTrue::frmTrue(AppContext &app, Dialogs &dialogs, SettingsStore settings, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_app(app), m_dialogs(dialogs),
      m_store(std::move(settings)), m_db(std::make_unique<MaterialDb>(app, dialogs))
{
    setObjectName(QStringLiteral("frmTrue"));
    setWindowTitle(m_app.AppTitle);
    // The application's icon is every window's; drawn again only where the
    // program did not set it (tests make the window alone).
    if (QApplication::windowIcon().isNull())
        setWindowIcon(appIcon());
    setFont(designFont(QStringLiteral("宋体"), 9, true));
    setBackground(this, kLightBlue);
    resize(twipsSize(7155, 3330));

    buildMainPage();
    buildSetupPage();
    buildMenu();
}

frmTrue::~frmTrue()
{
    delete m_about.data();
    delete m_browser.data();
}

frmBrowser *frmTrue::browserWindow() const
{
    return m_browser.data();
}

frmAbout *frmTrue::aboutWindow() const
{
    return m_about.data();
}

void frmTrue::load()
{
    if (m_loaded)
        return;
    m_loaded = true;

    continueOnError([&] {
        const QRect text = ui.Text2->geometry();
        resize(width(), text.top() + text.height() + twips(120));
    });
    continueOnError([&] {
        ui.Label3->setText(m_app.AppTitle);
        setWindowTitle(m_app.AppTitle);
    });
    continueOnError([&] {
        if (hooks.PrepareRecorder)
            hooks.PrepareRecorder();
    });
    continueOnError([&] {
        ui.Combo1->addItems({QStringLiteral("生 句 本"), QStringLiteral("每日英语"), QStringLiteral("英语九百句")});
        ui.Combo1->setCurrentIndex(-1);
    });
    continueOnError([&] { setUpListColumns(); });
    continueOnError([&] {
        m_settings = m_store.LoadSettings();
        if (hooks.ApplySettings)
            hooks.ApplySettings(m_settings);
    });
    continueOnError([&] {
        m_list.NotebookMode = false;
        if (hooks.InitialValues)
            hooks.InitialValues();
    });
    continueOnError([&] { showMainPage(); });
}

void frmTrue::setUpListColumns()
{
    QTreeView *list = ui.ListView1;
    list->setModel(&m_list);
    QHeaderView *header = list->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    // Sized to the width the list shows, and again whenever that changes:
    // columns wider than the list hid the end of the English text under the
    // vertical scroll bar. The last three are one unit wide, in effect invisible.
    keepSentenceColumnsFitted(list);
}

void frmTrue::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_closing)
        return;
    m_closing = true;
    runClosingSequence();
}

void frmTrue::runClosingSequence()
{
    // A recorder that fails to close must not cost the learner the resume
    // points: the settings are saved whatever happened before.
    continueOnError([&] {
        if (hooks.CloseRecorder)
            hooks.CloseRecorder();
    });
    if (m_loaded) {
        SavedSettings values = m_settings;
        continueOnError([&] {
            if (hooks.CollectSettings)
                values = hooks.CollectSettings();
        });
        m_store.SaveSettings(values);
    }
    endProgram();
}

void frmTrue::endProgram()
{
    if (hooks.EndProgram) {
        hooks.EndProgram();
        return;
    }
    // exit, not quit: quit first asks every window to close, and the about
    // window refuses (it goes back to the main window) while the main window
    // would run its closing sequence and save the settings.
    QCoreApplication::exit(0);
}

void frmTrue::Command1_Click(int index)
{
    switch (index) {
    case 0:
        m_menu.mnuMain->popup(QCursor::pos());
        break;
    case 1:
        showMinimized();
        break;
    case 2:
        close();
        break;
    }
}

void frmTrue::setText2(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ui.Text2->setPlainText(shown);
}

QString frmTrue::Combo1Text() const
{
    return ui.Combo1->currentIndex() < 0 ? ui.Combo1->placeholderText() : ui.Combo1->currentText();
}

void frmTrue::setRecorderBar(QWidget *bar)
{
    if (!bar || bar == ui.MM)
        return;
    const QRect place = ui.MM->geometry();
    const QString tip = ui.MM->toolTip();
    delete ui.MM;
    bar->setParent(ui.Frame1);
    bar->setGeometry(place);
    bar->setObjectName(QStringLiteral("MM"));
    if (bar->toolTip().isEmpty())
        bar->setToolTip(tip);
    bar->show();
    ui.MM = bar;
}

void frmTrue::showMainPage()
{
    ui.fraSetup->hide();
    ui.fraMain->show();
}

void frmTrue::showSetupPage()
{
    ui.fraMain->hide();
    ui.fraSetup->show();
}

void frmTrue::mnuOnTop_Click()
{
    m_menu.mnuOnTop->trigger();
}

bool frmTrue::eventFilter(QObject *watched, QEvent *event)
{
    // The learner drags the borderless window by its title line.
    if (watched == ui.Label3) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() != Qt::LeftButton)
                break;
            if (windowHandle() && windowHandle()->startSystemMove())
                return true;
            m_dragging = true;
            m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove:
            if (m_dragging) {
                auto *e = static_cast<QMouseEvent *>(event);
                move(e->globalPosition().toPoint() - m_dragOffset);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            break;
        default:
            break;
        }
        return false;
    }

    if (watched == ui.Label2 && event->type() == QEvent::MouseButtonDblClick) {
        Q_EMIT Label2DoubleClick();
        return true;
    }

    // Where the platform turns the Menu key into a context menu request, the
    // text boxes would show their own menu in place of the program's.
    if (event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        popUpMenuFromKeyboard();
        return true;
    }

    // Text boxes claim some keys for themselves (Ctrl+A selects all); the
    // menu's shortcuts come first, as they act wherever the focus is.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *e = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(e->keyCombination());
        for (QAction *a : actions()) {
            if (a->shortcuts().contains(pressed)) {
                e->ignore();
                return true;
            }
        }
    }
    return false;
}

} // namespace orvalen
