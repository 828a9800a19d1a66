// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The practice window's key rule by a table: which keys a focused control of
// each kind takes, and which act for the window.
#include "ui/practice/practicekeyrule.h"

#include <QTest>

using namespace orvalen;

// Registering both enums lets the table columns and QFETCH carry them as QVariant values; without
// these lines addColumn and QFETCH do not compile for these types.
Q_DECLARE_METATYPE(orvalen::FocusedControl)
Q_DECLARE_METATYPE(orvalen::KeyOwner)

class TestPracticeKeyRule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is one focused-control kind, one key and its modifiers, and the owner expected.
    // Rows pair a key a control keeps with a near key it gives up, so one rule cannot pass by
    // chance.
    void owners_data()
    {
        QTest::addColumn<FocusedControl>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<KeyOwner>("owner");
        using C = FocusedControl;
        using O = KeyOwner;
        // Modifiers are held as plain ints so rows can write them briefly; owners() turns them
        // back into Qt::KeyboardModifiers.
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        const int keypad = Qt::KeypadModifier;

        // A text field being typed in: what is typed, the caret keys and the
        // editing keys are its own; Enter and Esc leave it, Down goes into
        // what it found.
        QTest::newRow("text: letter") << C::Text << int(Qt::Key_M) << none << O::Control;
        QTest::newRow("text: capital") << C::Text << int(Qt::Key_H) << shift << O::Control;
        QTest::newRow("text: space") << C::Text << int(Qt::Key_Space) << none << O::Control;
        QTest::newRow("text: digit on the keypad") << C::Text << int(Qt::Key_5) << keypad << O::Control;
        // A raw key value outside the named Qt::Key constants. The text field must still own it,
        // so ownership cannot rest on a fixed set of named letter keys.
        QTest::newRow("text: Chinese") << C::Text << 0x4e2d << none << O::Control;
        QTest::newRow("text: Left") << C::Text << int(Qt::Key_Left) << none << O::Control;
        QTest::newRow("text: Backspace") << C::Text << int(Qt::Key_Backspace) << none << O::Control;
        QTest::newRow("text: Ctrl+V") << C::Text << int(Qt::Key_V) << ctrl << O::Control;
        QTest::newRow("text: Ctrl+Left") << C::Text << int(Qt::Key_Left) << ctrl << O::Control;
        QTest::newRow("text: Enter") << C::Text << int(Qt::Key_Return) << none << O::Accept;
        // Keypad Enter arrives as Key_Enter with KeypadModifier set, not as Key_Return, so both
        // codes must lead to Accept.
        QTest::newRow("text: keypad Enter") << C::Text << int(Qt::Key_Enter) << keypad << O::Accept;
        QTest::newRow("text: Esc") << C::Text << int(Qt::Key_Escape) << none << O::Leave;
        QTest::newRow("text: Down") << C::Text << int(Qt::Key_Down) << none << O::Descend;
        // Down goes into the hits but Up stays with the window, so the two arrows are not treated
        // alike.
        QTest::newRow("text: Up") << C::Text << int(Qt::Key_Up) << none << O::Window;
        QTest::newRow("text: F5") << C::Text << int(Qt::Key_F5) << none << O::Window;
        // Ctrl+V and Ctrl+Left stay in the field while Ctrl+R goes to the window, so a modifier
        // alone does not decide the owner.
        QTest::newRow("text: Ctrl+R") << C::Text << int(Qt::Key_R) << ctrl << O::Window;
        QTest::newRow("text: Alt+F") << C::Text << int(Qt::Key_F) << alt << O::Window;

        // A number field: digits and its arrows; letters and Space act.
        QTest::newRow("number: digit") << C::Number << int(Qt::Key_7) << none << O::Control;
        QTest::newRow("number: Up") << C::Number << int(Qt::Key_Up) << none << O::Control;
        QTest::newRow("number: PageDown") << C::Number << int(Qt::Key_PageDown) << none << O::Control;
        QTest::newRow("number: letter") << C::Number << int(Qt::Key_M) << none << O::Window;
        // Space belongs to a text field but not to a number field; here it reaches the window.
        QTest::newRow("number: Space") << C::Number << int(Qt::Key_Space) << none << O::Window;
        QTest::newRow("number: Enter") << C::Number << int(Qt::Key_Return) << none << O::Accept;
        QTest::newRow("number: Esc") << C::Number << int(Qt::Key_Escape) << none << O::Leave;

        // A button: Space and Enter press it; everything else acts.
        QTest::newRow("button: Space") << C::Button << int(Qt::Key_Space) << none << O::Control;
        QTest::newRow("button: Enter") << C::Button << int(Qt::Key_Return) << none << O::Press;
        QTest::newRow("button: keypad Enter") << C::Button << int(Qt::Key_Enter) << keypad << O::Press;
        QTest::newRow("button: letter") << C::Button << int(Qt::Key_D) << none << O::Window;
        QTest::newRow("button: Left") << C::Button << int(Qt::Key_Left) << none << O::Window;

        // A box: its arrows and the keys that open its list; Enter settles it.
        QTest::newRow("box: Down") << C::Choice << int(Qt::Key_Down) << none << O::Control;
        QTest::newRow("box: Space opens") << C::Choice << int(Qt::Key_Space) << none << O::Control;
        QTest::newRow("box: F4 opens") << C::Choice << int(Qt::Key_F4) << none << O::Control;
        // Alt+Down opens the box even though plain Right belongs to the window, so arrows are
        // judged per key and modifier.
        QTest::newRow("box: Alt+Down opens") << C::Choice << int(Qt::Key_Down) << alt << O::Control;
        QTest::newRow("box: Enter") << C::Choice << int(Qt::Key_Return) << none << O::Accept;
        QTest::newRow("box: letter") << C::Choice << int(Qt::Key_H) << none << O::Window;
        QTest::newRow("box: Right") << C::Choice << int(Qt::Key_Right) << none << O::Window;

        // A list: moving in it and Enter (choose); Space and letters act.
        QTest::newRow("list: Down") << C::List << int(Qt::Key_Down) << none << O::Control;
        QTest::newRow("list: End") << C::List << int(Qt::Key_End) << none << O::Control;
        // Unlike the text, number and box rows, where Enter gives Accept, a list keeps Enter as
        // its own.
        QTest::newRow("list: Enter") << C::List << int(Qt::Key_Return) << none << O::Control;
        QTest::newRow("list: Space") << C::List << int(Qt::Key_Space) << none << O::Window;
        QTest::newRow("list: Right") << C::List << int(Qt::Key_Right) << none << O::Window;

        QTest::newRow("slider: Left") << C::Slider << int(Qt::Key_Left) << none << O::Control;
        // A slider keeps its arrows but not Enter, while the cursor row below keeps Enter and
        // gives up Space.
        QTest::newRow("slider: Enter") << C::Slider << int(Qt::Key_Return) << none << O::Window;
        QTest::newRow("cursor: Left") << C::Cursor << int(Qt::Key_Left) << none << O::Control;
        QTest::newRow("cursor: Enter") << C::Cursor << int(Qt::Key_Return) << none << O::Control;
        QTest::newRow("cursor: Space") << C::Cursor << int(Qt::Key_Space) << none << O::Window;

        // Elsewhere every key is the window's.
        QTest::newRow("other: Down") << C::Other << int(Qt::Key_Down) << none << O::Window;
        QTest::newRow("other: Enter") << C::Other << int(Qt::Key_Return) << none << O::Window;
        QTest::newRow("other: letter") << C::Other << int(Qt::Key_M) << none << O::Window;
    }
    void owners()
    {
        QFETCH(FocusedControl, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(KeyOwner, owner);
        // keyOwner is called with the fetched values only, so each row checks the rule as a pure
        // function of control, key and modifiers.
        QCOMPARE(keyOwner(control, key, Qt::KeyboardModifiers(modifiers)), owner);
    }
};

// The GUI-less main gives only a core application, so no widget or window exists while the rule is
// checked.
QTEST_GUILESS_MAIN(TestPracticeKeyRule)
#include "tst_practicekeyrule.moc"
