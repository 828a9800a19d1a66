// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace orvalen {

// The dialogs layer on Qt's own boxes: QMessageBox, QInputDialog and
// QFileDialog, modal over the given window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget *parent = nullptr) : m_parent(parent) {}

    // The window the boxes belong to (the main window, once it exists).
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    MsgAnswer message(const QString &text, const QString &caption, MsgButtons buttons, MsgIcon icon) override;
    std::optional<QString> input(const QString &prompt, const QString &caption, const QString &defaultText) override;
    std::optional<QString> openFile(const QString &title, const QString &filter) override;
    std::optional<QString> saveFile(const QString &title, const QString &filter, bool confirmOverwrite) override;

private:
    QPointer<QWidget> m_parent;
};

// Converts the layer's filter ("description|*.a;*.b", entries joined by '|')
// into QFileDialog's form ("description (*.a *.b)", entries joined by ";;").
QString qtFileFilter(const QString &filter);

} // namespace orvalen
