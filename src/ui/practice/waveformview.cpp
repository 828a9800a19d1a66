// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "waveformview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace orvalen::ui {

namespace {

// Draws a fixed window of kSpanUnits position units of peak data, centred on the boundary, and
// turns clicks, drags and arrow keys into boundaryMoved signals. The boundary itself changes only
// when the editor calls setBoundary. unitAtX and xAtUnit convert between pixels and units across
// the current width. m_dragTo holds the line's position during a drag and is -1 when no drag is
// running.
constexpr std::int64_t kSpanUnits = 600; // 6 s shown, the boundary in the middle

} // namespace

WaveformView::WaveformView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("波形与边界"));
    setAccessibleDescription(QStringLiteral("左右方向键移动边界 10 毫秒，按住 Shift 移动 100 毫秒"));
    setMinimumHeight(100);
}

void WaveformView::setPeaks(std::vector<float> peaks)
{
    m_peaks = std::move(peaks);
    update();
}

void WaveformView::setBoundary(std::int64_t position)
{
    m_boundary = position;
    // A boundary set by the editor cancels any drag in progress.
    m_dragTo = -1;
    update();
}

std::int64_t WaveformView::firstUnit() const
{
    // With the boundary at 1000, the window runs from unit 700 to unit 1300.
    return m_boundary - kSpanUnits / 2;
}

std::int64_t WaveformView::unitAtX(int x) const
{
    // At width 600 each pixel is one unit, so with the boundary at 1000, x = 150 is unit 850.
    // max(1, width()) avoids a division by zero before the widget has a size.
    return firstUnit() + std::int64_t(x) * kSpanUnits / std::max(1, width());
}

int WaveformView::xAtUnit(std::int64_t unit) const
{
    return int((unit - firstUnit()) * width() / kSpanUnits);
}

void WaveformView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const int middle = height() / 2;
    p.setPen(palette().color(QPalette::Text));
    for (int x = 0; x < width(); ++x) {
        const std::int64_t from = unitAtX(x);
        // Each column covers at least one unit, so a widget wider than 600 pixels repeats a unit
        // rather than drawing an empty column.
        const std::int64_t to = std::max(from + 1, unitAtX(x + 1));
        float peak = 0.0f;
        // Units before 0 or past the end of the peak data draw as silence.
        for (std::int64_t u = std::max<std::int64_t>(0, from); u < to && u < std::int64_t(m_peaks.size()); ++u)
            peak = std::max(peak, m_peaks[size_t(u)]);
        const int h = int(peak * float(middle));
        p.drawLine(x, middle - h, x, middle + h);
    }
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // During a drag the line follows the mouse, not the stored boundary.
    const int x = xAtUnit(m_dragTo >= 0 ? m_dragTo : m_boundary);
    p.drawLine(x, 0, x, height());
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void WaveformView::mousePressEvent(QMouseEvent *event)
{
    // A press starts a drag at the clicked unit, and nothing is reported until the release.
    m_dragTo = unitAtX(int(event->position().x()));
    update();
}

void WaveformView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragTo < 0)
        return;
    m_dragTo = unitAtX(int(event->position().x()));
    update();
}

void WaveformView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragTo < 0)
        return;
    const std::int64_t to = unitAtX(int(event->position().x()));
    m_dragTo = -1;
    update();
    // Releasing on the boundary's own unit reports nothing.
    if (to != m_boundary)
        Q_EMIT boundaryMoved(to);
}

void WaveformView::keyPressEvent(QKeyEvent *event)
{
    // Shift makes the step ten units instead of one: 100 ms instead of 10 ms, per the accessible
    // description.
    const std::int64_t step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    // With Ctrl the arrows are the editor's play keys.
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        QWidget::keyPressEvent(event);
    else if (event->key() == Qt::Key_Left)
        Q_EMIT boundaryMoved(m_boundary - step);
    else if (event->key() == Qt::Key_Right)
        Q_EMIT boundaryMoved(m_boundary + step);
    else
        QWidget::keyPressEvent(event);
}

} // namespace orvalen::ui
