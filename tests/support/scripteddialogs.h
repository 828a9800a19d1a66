// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/dialogs.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace orvalen::test {

// A Dialogs that records every call and answers from queues the test fills.
// An unanswered message box answers Ok (or Yes); an unanswered input or file
// dialog is cancelled.
class ScriptedDialogs : public Dialogs {
public:
    struct Call {
        enum Kind { Message, Input, OpenFile, SaveFile } kind;
        QString text;    // message text, input prompt or dialog title
        QString caption; // caption, or the filter of a file dialog
        MsgButtons buttons = MsgButtons::Ok;
        MsgIcon icon = MsgIcon::None;
        QString defaultText;
        bool confirmOverwrite = false;
    };

    std::deque<MsgAnswer> messageAnswers;
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<std::optional<QString>> fileAnswers;
    QList<Call> calls;

    MsgAnswer message(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) override;
    std::optional<QString> input(const QString &prompt, const QString &caption, const QString &defaultText) override;
    std::optional<QString> openFile(const QString &title, const QString &filter) override;
    std::optional<QString> saveFile(const QString &title, const QString &filter, bool confirmOverwrite) override;

    // Texts of the message boxes shown so far, in order.
    QStringList messages() const;
    void clear() { calls.clear(); }
};

} // namespace orvalen::test
