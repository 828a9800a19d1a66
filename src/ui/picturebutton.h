// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

namespace orvalen {

// An image button of the main window's rows: a picture scaled to the
// button's size, clickable, with a single-line border while a mouse button
// is held down on it (the pressed look). A button to the keyboard and to
// screen readers as well: reached with Tab, pressed with Space, named by its
// tooltip.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(const QString &iconName, QWidget *parent = nullptr);

    QString pictureName() const { return m_icon; }
    bool hasBorder() const { return m_border || isDown(); }

Q_SIGNALS:
    void mouseDown(Qt::MouseButton button);
    void mouseUp(Qt::MouseButton button);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_icon;
    QPixmap m_picture;
    QSize m_pictureFor;
    bool m_border = false;
    bool m_keyboardFocus = false; // the focus came by Tab: show where it is
};

} // namespace orvalen
