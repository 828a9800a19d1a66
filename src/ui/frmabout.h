// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QPushButton;

namespace orvalen {

class ClickLabel;
class frmTrue;

// "版本号 Ver" + major + "." + minor + revision, nothing between the last two
// (3, 0, 49 gives 版本号 Ver3.049).
QString versionCaption(int major, int minor, int revision);

// The about window: borderless, in place of the main window while it is up.
// Created on its first showing, then only hidden and shown again.
class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(frmTrue &main);

    QLabel *lblTitle() const { return m_lblTitle; }
    QLabel *lblVersion() const { return m_lblVersion; }
    QPushButton *cmdTrue() const { return m_cmdTrue; }
    QPushButton *cmdComputer() const { return m_cmdComputer; }
    QPushButton *Command1() const { return m_command1; }
    ClickLabel *Label1(int index) const { return m_label1[std::size_t(index)]; }

    void cmdTrue_Click();
    void cmdComputer_Click();
    void Command1_Click();
    void Label1_Click(int index);

protected:
    // The window has no close box; a close from the window system (Alt+F4)
    // returns to the main window rather than leaving no window at all.
    void closeEvent(QCloseEvent *event) override;

private:
    void load();

    frmTrue &m_main;
    QLabel *m_lblTitle;
    QLabel *m_lblVersion;
    QPushButton *m_cmdTrue;
    QPushButton *m_cmdComputer;
    QPushButton *m_command1;
    std::array<ClickLabel *, 2> m_label1{};
};

} // namespace orvalen
