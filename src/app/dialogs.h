// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <optional>

namespace orvalen {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// Every message box, input box and file dialog of the program goes through
// this one interface, so logic that asks the learner something can be tested
// without a modal loop: the window supplies real dialogs, tests script them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual MsgAnswer message(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) = 0;

    // The entered text, or nothing when the learner cancels.
    virtual std::optional<QString> input(const QString &prompt, const QString &caption, const QString &defaultText) = 0;

    // filter: entries "description|pattern;pattern", several joined by '|'.
    // The chosen path, or nothing when the dialog is cancelled.
    virtual std::optional<QString> openFile(const QString &title, const QString &filter) = 0;
    virtual std::optional<QString> saveFile(const QString &title, const QString &filter, bool confirmOverwrite) = 0;
};

} // namespace orvalen
