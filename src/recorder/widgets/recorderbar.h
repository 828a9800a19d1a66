// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/dialogs.h"

#include <QWidget>

#include <array>

class QToolButton;

namespace orvalen {

class MciDevice;

// The button bar of the device `MM` on the recorder bar: go to the start,
// play, pause, stop and record, each enabled as the open media allows. It is
// the device's own face: it carries out the buttons itself and tells the
// learner when a button's command fails or a take stops by itself. The
// device must outlive the bar.
class RecorderBar : public QWidget {
    Q_OBJECT
public:
    enum Button { ToStart, Play, Pause, Stop, Record, ButtonCount };

    RecorderBar(MciDevice &device, Dialogs &dialogs, QString caption, QWidget *parent = nullptr);

    QToolButton *button(Button b) const { return m_buttons[b]; }
    QSize sizeHint() const override;

private:
    void refresh();
    void run(const QString &command);
    void tell(const QString &message);

    MciDevice &m_device;
    Dialogs &m_dialogs;
    QString m_caption;
    std::array<QToolButton *, ButtonCount> m_buttons{};
};

} // namespace orvalen
