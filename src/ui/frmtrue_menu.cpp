// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The pop-up menu mnuMain. It is never shown in a menu bar, so its actions
// are also added to the window: their shortcuts act while it is closed.
#include "ui/frmtrue.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace orvalen {

namespace {

// Only actions that have a shortcut are added to the window as well; one without a shortcut acts
// only when chosen from the open menu. With Qt::WindowShortcut the key works wherever the focus is
// inside this top-level window. QMenu::addAction makes the menu the action's parent, so the
// window's action list only refers to it.
QAction *entry(QWidget *window, QMenu *menu, const QString &name, const QString &caption,
               const QKeySequence &shortcut = {})
{
    auto *a = menu->addAction(caption);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        window->addAction(a);
    }
    return a;
}

// The same object name goes on the submenu widget and on the entry that opens it in the parent
// menu, so the name can find either of them.
QMenu *submenu(QMenu *parent, const QString &name, const QString &caption)
{
    QMenu *m = parent->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

} // namespace

void frmTrue::buildMenu()
{
    frmTrueMenu &m = m_menu;
    // The menu is parented to the window and lives as long as it does. buildMenu has to run before
    // popUpMenuFromKeyboard or setStaysOnTop's caller reach m_menu, because they use these
    // pointers without checks.
    m.mnuMain = new QMenu(QStringLiteral("主菜单"), this);
    m.mnuMain->setObjectName(QStringLiteral("mnuMain"));
    QMenu *top = m.mnuMain;

    // Entries appear in the order they are added. popUpMenuFromKeyboard highlights
    // actions().value(0), so whatever is added first here, now Help, is the entry the keyboard
    // starts on.
    m.mnuHelp = entry(this, top, QStringLiteral("mnuHelp"), QStringLiteral("系统帮助(&H)"), QKeySequence(Qt::Key_F1));
    m.mnuAbout = entry(this, top, QStringLiteral("mnuAbout"), QStringLiteral("关于软件(&A)"),
                       QKeySequence(Qt::CTRL | Qt::Key_F1));
    m.mnuOral = entry(this, top, QStringLiteral("mnuOral"), QStringLiteral("口语知识(&K)"),
                      QKeySequence(Qt::CTRL | Qt::Key_F2));

    m.mnuText = submenu(top, QStringLiteral("mnuText"), QStringLiteral("查看文本(&T)"));
    // The caption order must follow the indexes in mnuTxt_Click: 0 shows the "900" text, 1 the
    // "365" text and 2 the notebook. Reordering these captions would give an entry the wrong
    // content.
    const QString texts[] = {QStringLiteral("英语900句(&9)"), QStringLiteral("每日一句(&3)"),
                             QStringLiteral("生 句 本(&N)")};
    // The count 3 matches the three captions. The object names come out as "mnuTxt(0)" to
    // "mnuTxt(2)".
    for (int i = 0; i < 3; ++i) {
        QAction *a = entry(this, m.mnuText, QStringLiteral("mnuTxt(%1)").arg(i), texts[i]);
        // i is captured by value, so each entry passes its own index and not the loop's last
        // value.
        connect(a, &QAction::triggered, this, [this, i] { mnuTxt_Click(i); });
        m.mnuTxt[std::size_t(i)] = a;
    }

    m.mnuMaterial = submenu(top, QStringLiteral("mnuMaterial"), QStringLiteral("播放范围(&P)"));
    m.mnu900 = entry(this, m.mnuMaterial, QStringLiteral("mnu900"), QStringLiteral("英语900句(&9)"));
    m.mnu365 = entry(this, m.mnuMaterial, QStringLiteral("mnu365"), QStringLiteral("每日一句(&3)"));
    m.mnuBook = entry(this, m.mnuMaterial, QStringLiteral("mnuBook"), QStringLiteral("生 句 本(&N)"));
    // Two ideographic spaces (U+3000) between the characters.
    m.mnuSetup = entry(this, m.mnuMaterial, QStringLiteral("mnuSetup"), QStringLiteral("点\u3000\u3000播(&D)"));

    m.mnuRecSet = submenu(top, QStringLiteral("mnuRecSet"), QStringLiteral("录音控制(&R)"));
    m.mnuNewRec = entry(this, m.mnuRecSet, QStringLiteral("mnuNewRec"), QStringLiteral("新建录音(&N)"),
                        QKeySequence(Qt::CTRL | Qt::Key_N));
    m.mnuOpenRec = entry(this, m.mnuRecSet, QStringLiteral("mnuOpenRec"), QStringLiteral("打开录音(&O)"),
                         QKeySequence(Qt::CTRL | Qt::Key_O));
    m.mnuSaveRec = entry(this, m.mnuRecSet, QStringLiteral("mnuSaveRec"), QStringLiteral("保存录音(&S)"),
                         QKeySequence(Qt::CTRL | Qt::Key_S));
    m.mnuSaveRecAs = entry(this, m.mnuRecSet, QStringLiteral("mnuSaveRecAs"), QStringLiteral("另 存 为(&A)"),
                           QKeySequence(Qt::CTRL | Qt::Key_A));
    m.mnuCloseRec = entry(this, m.mnuRecSet, QStringLiteral("mnuCloseRec"), QStringLiteral("关闭录音(&C)"),
                          QKeySequence(Qt::CTRL | Qt::Key_W));

    // A separator is itself a QAction, so it is stored and named like the entries.
    m.mnuNot = top->addSeparator();
    m.mnuNot->setObjectName(QStringLiteral("mnuNot"));
    m.mnuOnTop = entry(this, top, QStringLiteral("mnuOnTop"), QStringLiteral("总在最前(&O)"),
                       QKeySequence(Qt::CTRL | Qt::Key_F3));
    // Because the entry is checkable, triggered(bool) carries the new checked state, and the
    // connection below passes it to setStaysOnTop.
    m.mnuOnTop->setCheckable(true);
    m.mnuFeedBack = entry(this, top, QStringLiteral("mnuFeedBack"), QStringLiteral("问题反馈(&F)"),
                          QKeySequence(Qt::CTRL | Qt::Key_F6));
    // The practice window beside the described entries, just before the exit.
    m.mnuPractice = entry(this, top, QStringLiteral("mnuPractice"), QStringLiteral("练习窗口(&L)"));
    m.mnuExit = entry(this, top, QStringLiteral("mnuExit"), QStringLiteral("退出系统(&X)"),
                      QKeySequence(Qt::CTRL | Qt::Key_F7));

    // The keyboard's way to the menu that the M button opens.
    auto *popUp = new QAction(this);
    // This action is never put in a menu. It lives only on the window and gives two keys, the Menu
    // key and Shift+F10.
    popUp->setObjectName(QStringLiteral("popUpMenuKey"));
    popUp->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    popUp->setShortcutContext(Qt::WindowShortcut);
    addAction(popUp);
    connect(popUp, &QAction::triggered, this, &frmTrue::popUpMenuFromKeyboard);

    // The connections are made once all the entries exist.
    connect(m.mnuHelp, &QAction::triggered, this, &frmTrue::mnuHelp_Click);
    connect(m.mnuAbout, &QAction::triggered, this, &frmTrue::mnuAbout_Click);
    connect(m.mnuOral, &QAction::triggered, this, &frmTrue::mnuOral_Click);
    connect(m.mnuSetup, &QAction::triggered, this, &frmTrue::showSetupPage);
    connect(m.mnuOnTop, &QAction::triggered, this, [this](bool on) { setStaysOnTop(on); });
    connect(m.mnuFeedBack, &QAction::triggered, this, &frmTrue::mnuFeedBack_Click);
    // Exit closes the window through QWidget::close, so the window's normal close handling runs.
    connect(m.mnuExit, &QAction::triggered, this, &QWidget::close);
}

void frmTrue::popUpMenuFromKeyboard()
{
    // Under the M button, where a click would have opened it, with its
    // first entry ready for the arrow keys.
    QPushButton *m = ui.Command1[0];
    // The point is the bottom-left corner of the button. For example, a button 24 pixels tall
    // whose top-left corner is at screen (300, 200) gives (300, 224). When the button is hidden,
    // the menu opens at the window's own top-left corner instead.
    const QPoint at = m->isVisible() ? m->mapToGlobal(QPoint(0, m->height())) : mapToGlobal(QPoint(0, 0));
    m_menu.mnuMain->popup(at);
    // popup() returns at once, so the first entry can be made active straight after. value(0)
    // gives null for an empty menu, which leaves nothing highlighted.
    m_menu.mnuMain->setActiveAction(m_menu.mnuMain->actions().value(0));
}

void frmTrue::setStaysOnTop(bool on)
{
    // Changing a window flag re-creates the native window and hides it: keep
    // its place, size and state, and the page it shows.
    const QRect place = geometry();
    // These states are read before the flag change, because the change hides the window and would
    // make them all read false.
    const bool wasVisible = isVisible();
    const bool wasMinimized = isMinimized();
    const bool wasActive = isActiveWindow();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(place);
    // A window that was hidden stays hidden. Only its geometry is restored.
    if (!wasVisible)
        return;
    if (wasMinimized) {
        showMinimized();
    } else {
        show();
        // The window is re-activated only if it was active before, so toggling the flag does not
        // take the focus from another window.
        if (wasActive)
            activateWindow();
    }
}

} // namespace orvalen
