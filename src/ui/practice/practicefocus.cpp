// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/practicefocus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace orvalen {

FocusedControl focusedControlOf(const QWidget *widget)
{
    if (!widget)
        return FocusedControl::Other;
    // A widget of its own kind says which (see kFocusedControlProperty).
    if (widget->property(kFocusedControlProperty).toString() == QLatin1String("cursor"))
        return FocusedControl::Cursor;
    if (qobject_cast<const QAbstractButton *>(widget))
        return FocusedControl::Button;
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->isReadOnly() ? FocusedControl::Other : FocusedControl::Text;
    if (qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget))
        return FocusedControl::Text;
    if (qobject_cast<const QAbstractSpinBox *>(widget))
        return FocusedControl::Number;
    if (const auto *box = qobject_cast<const QComboBox *>(widget))
        return box->isEditable() ? FocusedControl::Text : FocusedControl::Choice;
    if (qobject_cast<const QAbstractItemView *>(widget))
        return FocusedControl::List;
    if (qobject_cast<const QAbstractSlider *>(widget))
        return FocusedControl::Slider;
    return FocusedControl::Other;
}

PracticeFocus::PracticeFocus(QWidget *window, QWidget *home) : QObject(window), m_window(window), m_home(home)
{
    // On the application: a key reaches the focused control's own filters
    // and its override of the window's keys only after this has seen it.
    qApp->installEventFilter(this);
}

PracticeFocus::~PracticeFocus()
{
    qApp->removeEventFilter(this);
}

void PracticeFocus::onAccept(QWidget *field, std::function<void()> action)
{
    m_accept.insert(field, std::move(action));
}

void PracticeFocus::onDescend(QWidget *field, std::function<void()> action)
{
    m_descend.insert(field, std::move(action));
}

void PracticeFocus::keepOwnEnterAndEscape(QWidget *field)
{
    m_ownEnterAndEscape.insert(field);
}

void PracticeFocus::notOnReturn(QWidget *field)
{
    m_notOnReturn.insert(field);
}

bool PracticeFocus::belongs(const QWidget *widget) const
{
    // A floating panel is a window of its own, still the practice window's.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == m_window)
            return true;
    return false;
}

bool PracticeFocus::windowHasKey(QKeyCombination key) const
{
    const QKeySequence plain(QKeyCombination(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key()));
    for (const QAction *action : m_window->findChildren<QAction *>())
        if (action->isEnabled() && action->shortcuts().contains(plain))
            return true;
    return false;
}

KeyOwner PracticeFocus::ownerFor(QWidget *focus, int key, Qt::KeyboardModifiers modifiers) const
{
    const KeyOwner owner = keyOwner(focusedControlOf(focus), key, modifiers);
    switch (owner) {
    case KeyOwner::Accept:
    case KeyOwner::Leave:
        return m_ownEnterAndEscape.contains(focus) ? KeyOwner::Control : owner;
    case KeyOwner::Descend:
        return m_descend.contains(focus) ? owner : KeyOwner::Control;
    default:
        return owner;
    }
}

void PracticeFocus::act(QWidget *focus, KeyOwner owner)
{
    switch (owner) {
    case KeyOwner::Accept:
        if (const auto action = m_accept.value(focus)) {
            action();
            return;
        }
        [[fallthrough]];
    case KeyOwner::Leave:
        if (m_home)
            m_home->setFocus(Qt::OtherFocusReason);
        return;
    case KeyOwner::Descend:
        if (const auto action = m_descend.value(focus))
            action();
        return;
    case KeyOwner::Press:
        if (auto *button = qobject_cast<QAbstractButton *>(focus))
            button->click();
        return;
    case KeyOwner::Window:
    case KeyOwner::Control:
        return;
    }
}

bool PracticeFocus::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn) {
        auto *widget = qobject_cast<QWidget *>(watched);
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (widget && m_notOnReturn.contains(widget) && m_home
            && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason))
            m_home->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto *focus = qobject_cast<QWidget *>(watched);
    if (!focus || !belongs(focus))
        return false;
    // An open list of a box (or a menu) has every key: it handles Enter
    // where a key's override comes, without taking it, and the window's Enter
    // (replay) would run as well. The override reaches the popup last.
    if (focus->windowType() == Qt::Popup) {
        if (type == QEvent::ShortcutOverride)
            event->accept();
        return false;
    }
    if (focus->window()->windowType() == Qt::Popup)
        return false;
    // The key comes to the focused control first and then to its parents;
    // the rule is for the control.
    if (focus != QApplication::focusWidget())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const KeyOwner owner = ownerFor(focus, key->key(), key->modifiers());
    if (type == QEvent::ShortcutOverride) {
        switch (owner) {
        case KeyOwner::Window:
            if (!windowHasKey(key->keyCombination()))
                return false;
            key->ignore(); // not the control's: the window's action runs
            return true;
        case KeyOwner::Control:
            if (!windowHasKey(key->keyCombination()))
                return false;
            key->accept(); // the control gets it as a key press
            return true;
        default:
            key->accept(); // acted on as the key press comes
            return true;
        }
    }
    if (owner == KeyOwner::Window || owner == KeyOwner::Control)
        return false;
    act(focus, owner);
    return true;
}

} // namespace orvalen
