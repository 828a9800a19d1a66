// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

namespace orvalen::ui {

// The waveform around one boundary (3 s either side) with the boundary as
// a line the learner drags with the mouse or nudges with the arrow keys
// (10 ms, with Shift 100 ms). It only reports; the editor decides.
class WaveformView : public QWidget {
    Q_OBJECT

public:
    explicit WaveformView(QWidget *parent = nullptr);

    // Loudest sample per position unit, 0..1.
    void setPeaks(std::vector<float> peaks);
    void setBoundary(std::int64_t position);
    std::int64_t boundary() const { return m_boundary; }

    QSize sizeHint() const override { return {600, 140}; }

Q_SIGNALS:
    void boundaryMoved(std::int64_t position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::int64_t firstUnit() const;
    std::int64_t unitAtX(int x) const;
    int xAtUnit(std::int64_t unit) const;

    std::vector<float> m_peaks;
    std::int64_t m_boundary = 0;
    std::int64_t m_dragTo = -1;
};

} // namespace orvalen::ui
