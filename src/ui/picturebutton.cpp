// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/picturebutton.h"

#include "ui/icons.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvalen {

PictureButton::PictureButton(const QString &iconName, QWidget *parent) : QAbstractButton(parent), m_icon(iconName)
{
    // Tab reaches it; a mouse click leaves the focus where the learner typed.
    setFocusPolicy(Qt::TabFocus);
}

bool PictureButton::event(QEvent *event)
{
    // The button has no text: a screen reader says what its tooltip says.
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QAbstractButton::event(event);
}

void PictureButton::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Rendered once per size and screen, not at every repaint.
    if (m_picture.isNull() || m_picture.devicePixelRatio() != devicePixelRatioF() || m_pictureFor != size()) {
        m_picture = iconPixmap(m_icon, size(), devicePixelRatioF());
        m_pictureFor = size();
    }
    const QPixmap &pm = m_picture;
    if (!pm.isNull()) {
        const QSizeF drawn = pm.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), pm);
    }
    if (hasBorder()) {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    } else if (hasFocus() && m_keyboardFocus) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    m_border = true;
    update();
    Q_EMIT mouseDown(event->button());
    QAbstractButton::mousePressEvent(event); // the left button: pressed, for the click
    event->accept();                         // every button has the pressed look, so every button is ours
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Any button released ends the pressed look, as the press of any began it.
    m_border = false;
    update();
    Q_EMIT mouseUp(event->button());
    QAbstractButton::mouseReleaseEvent(event); // clicked() on the left button, inside
    event->accept();
}

} // namespace orvalen
