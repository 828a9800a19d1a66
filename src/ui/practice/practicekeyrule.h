// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <Qt>

namespace orvalen {

// The kinds of focused control the practice window tells apart when a key
// is pressed. Anything else (the sentence, a label) is Other.
// Cursor: a picture with a cursor moved by the arrows and played by Enter
// (the comparison of a take with the model).
enum class FocusedControl { Other, Button, Text, Number, Choice, List, Slider, Cursor };

// Who has a key pressed while a control of that kind has the focus.
enum class KeyOwner {
    Window,  // the window's action on the key, if it has one
    Control, // the control, as it would take the key anywhere
    Accept,  // Enter in a field or box: done with it (the window says where to)
    Leave,   // Esc in a text or number field: stops typing, the window's keys again
    Descend, // Down in a text field: into what it lists (the search's hits)
    Press,   // Enter on a button: presses it, as Space does
};

// The one rule for the whole practice window: a text field takes what is
// typed and the arrows while it is being typed in, Esc or Enter leaves it; a
// number field takes digits and its arrows; a list, a box and a slider take
// the keys that move within them; a button takes Space and Enter; every
// other key acts for the window.
KeyOwner keyOwner(FocusedControl control, int key, Qt::KeyboardModifiers modifiers);

} // namespace orvalen
