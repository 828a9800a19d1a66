// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/practicekeyrule.h"

#include <initializer_list>

namespace orvalen {

namespace {

// Linear scan over a short literal list; an empty list gives false.
bool isOneOf(int key, std::initializer_list<int> keys)
{
    for (int k : keys)
        if (k == key)
            return true;
    return false;
}

// Key_Return is the main keyboard's key and Key_Enter the keypad's; both count as Enter everywhere
// the rule tests for it.
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A key that puts a character into a field (the keypad's as well).
bool typesText(int key)
{
    // The first range is the printable ASCII keys from Space to tilde. The second runs from the
    // non-breaking space up to, but not including, Key_Escape, where Qt's special keys begin. So
    // letters beyond ASCII type text, and no function, arrow or navigation key does. Example:
    // Key_A falls in the first range; Key_F1 lies above Key_Escape and is in neither.
    return (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) || (key >= 0xa0 && key < Qt::Key_Escape);
}

// Up and Down are not among these: in a text field Down descends, and Up goes to the window.
bool movesCaret(int key)
{
    return isOneOf(key, {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Backspace, Qt::Key_Delete});
}

// Shift and the keypad do not make a key another key; Ctrl, Alt and Meta do.
Qt::KeyboardModifiers commandModifiers(Qt::KeyboardModifiers m)
{
    // Masking drops Shift and the keypad flag, so Shift+A compares as A with no command, and a
    // keypad digit as a plain digit.
    return m & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// `command` is already reduced by commandModifiers, so Shift never reaches these tests.
KeyOwner textKey(int key, Qt::KeyboardModifiers command)
{
    if (command == Qt::NoModifier) {
        if (key == Qt::Key_Escape)
            return KeyOwner::Leave;
        if (isEnter(key))
            return KeyOwner::Accept;
        if (key == Qt::Key_Down)
            return KeyOwner::Descend;
        if (typesText(key) || movesCaret(key))
            return KeyOwner::Control;
        // Any other plain key (Up, Tab, PageUp, an F key) is the window's. For example, Up in the
        // search field reaches the window's action bound to Up.
        return KeyOwner::Window;
    }
    // The editing keys everyone knows (select all, copy, paste, undo, by word).
    if (command == Qt::ControlModifier
        && isOneOf(key, {Qt::Key_A, Qt::Key_C, Qt::Key_V, Qt::Key_X, Qt::Key_Z, Qt::Key_Y, Qt::Key_Left, Qt::Key_Right,
                         Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Home, Qt::Key_End}))
        return KeyOwner::Control;
    // Shift is masked out, so Ctrl+Shift+Z stays with the field as Ctrl+Z does. Alt+Left, or Ctrl
    // with any key not listed, goes to the window.
    return KeyOwner::Window;
}

// Unlike a text field, any command modifier hands the key to the window. Up and Down step the
// value, so a number field never descends.
KeyOwner numberKey(int key, Qt::KeyboardModifiers command)
{
    if (command != Qt::NoModifier)
        return KeyOwner::Window;
    if (key == Qt::Key_Escape)
        return KeyOwner::Leave;
    if (isEnter(key))
        return KeyOwner::Accept;
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || movesCaret(key)
        || isOneOf(key, {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}))
        return KeyOwner::Control;
    return KeyOwner::Window;
}

// The keys that move within a list, a box or a slider; the callers add Left and Right where the
// kind uses them.
bool movesWithin(int key)
{
    return isOneOf(key, {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End});
}

} // namespace

// The modifiers are reduced once here, so every branch below compares the command modifiers only.
KeyOwner keyOwner(FocusedControl control, int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers command = commandModifiers(modifiers);
    switch (control) {
    case FocusedControl::Text:
        return textKey(key, command);
    case FocusedControl::Number:
        return numberKey(key, command);
    // Space stays with the button itself, while Enter becomes Press, which PracticeFocus::act
    // turns into a click.
    case FocusedControl::Button:
        if (command == Qt::NoModifier && key == Qt::Key_Space)
            return KeyOwner::Control;
        if (command == Qt::NoModifier && isEnter(key))
            return KeyOwner::Press;
        return KeyOwner::Window;
    case FocusedControl::Choice:
        // Space and F4 open the box's list, Alt+Down too; Enter settles it.
        if (command == Qt::NoModifier && isEnter(key))
            return KeyOwner::Accept;
        if (command == Qt::NoModifier && (movesWithin(key) || key == Qt::Key_Space || key == Qt::Key_F4))
            return KeyOwner::Control;
        // `command` must be exactly Alt here, so Ctrl+Alt+Down goes to the window.
        if (command == Qt::AltModifier && isOneOf(key, {Qt::Key_Up, Qt::Key_Down}))
            return KeyOwner::Control;
        return KeyOwner::Window;
    case FocusedControl::List:
        // Enter stays with the list, where it reaches the view's own handling of activation.
        if (command == Qt::NoModifier && (movesWithin(key) || isEnter(key)))
            return KeyOwner::Control;
        return KeyOwner::Window;
    case FocusedControl::Slider:
        if (command == Qt::NoModifier && (movesWithin(key) || isOneOf(key, {Qt::Key_Left, Qt::Key_Right})))
            return KeyOwner::Control;
        return KeyOwner::Window;
    case FocusedControl::Cursor:
        // A cursor control takes the slider's keys and Enter as well.
        if (command == Qt::NoModifier
            && (movesWithin(key) || isEnter(key) || isOneOf(key, {Qt::Key_Left, Qt::Key_Right})))
            return KeyOwner::Control;
        return KeyOwner::Window;
    case FocusedControl::Other:
        break;
    }
    // Other, and any value outside the enum, falls through to the window.
    return KeyOwner::Window;
}

} // namespace orvalen
