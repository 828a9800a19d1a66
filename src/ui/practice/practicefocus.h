// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "ui/practice/practicekeyrule.h"

#include <QHash>
#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

class QWidget;

namespace orvalen {

// What kind of control a widget is to the key rule. A widget of its own
// tells it in this property ("cursor").
inline constexpr char kFocusedControlProperty[] = "focusedControl";
FocusedControl focusedControlOf(const QWidget *widget);

// Holds a window's controls to the key rule (keyOwner): it sees each key
// before the focused control of the window (or of a panel of it, docked or
// floating) and before the window's actions, and gives it to whichever the
// rule names. Enter and Esc that leave a field send the focus home (the
// sentence), unless the field has its own place to go.
class PracticeFocus : public QObject {
    Q_OBJECT
public:
    PracticeFocus(QWidget *window, QWidget *home);
    ~PracticeFocus() override;

    // Enter or Down in this field does this instead of going home.
    void onAccept(QWidget *field, std::function<void()> action);
    void onDescend(QWidget *field, std::function<void()> action);
    // A field whose own Enter and Esc stand (the dictation's answer).
    void keepOwnEnterAndEscape(QWidget *field);
    // A field the focus does not come back to when the window is active
    // again (after a dialog): it goes home instead.
    void notOnReturn(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool belongs(const QWidget *widget) const;
    bool windowHasKey(QKeyCombination key) const;
    // The owner of the key after the fields' own wishes; Window or Control
    // only for keys nobody acts on specially.
    KeyOwner ownerFor(QWidget *focus, int key, Qt::KeyboardModifiers modifiers) const;
    void act(QWidget *focus, KeyOwner owner);

    QWidget *m_window;
    QPointer<QWidget> m_home;
    QHash<const QWidget *, std::function<void()>> m_accept;
    QHash<const QWidget *, std::function<void()>> m_descend;
    QSet<const QWidget *> m_ownEnterAndEscape;
    QSet<const QWidget *> m_notOnReturn;
};

} // namespace orvalen
