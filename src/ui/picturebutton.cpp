#include "ui/picturebutton.h"

#include "ui/icons.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvalen {

PictureButton::PictureButton(const QString &iconName, QWidget *parent)
    : QWidget(parent), m_icon(iconName)
{
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Rendered once per size and screen, not at every repaint.
    if (m_picture.isNull() || m_picture.devicePixelRatio() != devicePixelRatioF()
        || m_pictureFor != size()) {
        m_picture = iconPixmap(m_icon, size(), devicePixelRatioF());
        m_pictureFor = size();
    }
    const QPixmap &pm = m_picture;
    if (!pm.isNull()) {
        const QSizeF drawn = pm.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), pm);
    }
    if (m_border) {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    m_border = true;
    update();
    Q_EMIT mouseDown(event->button());
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Any button released ends the pressed look, as the press of any began it.
    m_border = false;
    update();
    Q_EMIT mouseUp(event->button());
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace orvalen
