// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "scripteddialogs.h"

namespace orvalen::test {

MsgAnswer ScriptedDialogs::message(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon)
{
    // Every call is recorded before it is answered, so calls shows dialogs that were answered from
    // the queue too.
    calls.append({Call::Message, text, caption, buttons, icon, {}, false});
    if (!messageAnswers.empty()) {
        const MsgAnswer a = messageAnswers.front();
        messageAnswers.pop_front();
        return a;
    }
    // With no scripted answer, a Yes/No box gets Yes and every other button set gets Ok.
    return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
}

std::optional<QString> ScriptedDialogs::input(const QString &prompt, const QString &caption, const QString &defaultText)
{
    // Input dialogs have no button or icon choice, so fixed OkCancel and None are recorded. A
    // nullopt queued in inputAnswers scripts a cancel.
    calls.append({Call::Input, prompt, caption, MsgButtons::OkCancel, MsgIcon::None, defaultText, false});
    if (inputAnswers.empty())
        return std::nullopt;
    auto a = inputAnswers.front();
    inputAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::openFile(const QString &title, const QString &filter)
{
    // openFile and saveFile draw from the same fileAnswers queue, so answers are used in call
    // order across both. The filter is recorded in the caption field.
    calls.append({Call::OpenFile, title, filter, MsgButtons::OkCancel, MsgIcon::None, {}, false});
    if (fileAnswers.empty())
        return std::nullopt;
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::saveFile(const QString &title, const QString &filter, bool confirmOverwrite)
{
    calls.append({Call::SaveFile, title, filter, MsgButtons::OkCancel, MsgIcon::None, {}, confirmOverwrite});
    if (fileAnswers.empty())
        return std::nullopt;
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

// Only Message calls are kept. clear() empties the record but leaves the answer queues as they
// are.
QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const Call &c : calls)
        if (c.kind == Call::Message)
            out << c.text;
    return out;
}

} // namespace orvalen::test
