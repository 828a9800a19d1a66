// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/afterfirstpaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace orvalen {

namespace {

// Lives on the window until the step has been queued. It watches the native
// window rather than the widget: a window covered by its pages gets no paint
// event of its own.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget *window, std::function<void()> step, int fallbackMs)
        : QObject(window), m_window(window), m_step(std::move(step))
    {
        QTimer::singleShot(fallbackMs, this, [this] { queueStep(); });
        if (QWindow *handle = window->windowHandle()) {
            m_handle = handle;
            // Some platforms expose and paint a window while it is shown.
            if (handle->isExposed())
                queueStep();
            else
                handle->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Widgets paint while the expose event is handled: a step queued
        // from here runs once the picture is on the screen.
        if (watched == m_handle && event->type() == QEvent::Expose && m_handle->isExposed())
            queueStep();
        return false;
    }

private:
    void queueStep()
    {
        if (!m_step)
            return;
        if (m_handle)
            m_handle->removeEventFilter(this);
        QTimer::singleShot(0, m_window, std::move(m_step));
        m_step = nullptr;
        deleteLater();
    }

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    std::function<void()> m_step;
};

} // namespace

void runAfterFirstPaint(QWidget *window, std::function<void()> step, int fallbackMs)
{
    new FirstPaintWatch(window, std::move(step), fallbackMs);
}

} // namespace orvalen
