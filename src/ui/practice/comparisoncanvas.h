// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QWidget>

#include <memory>

namespace orvalen {

struct Comparison;

// The model's waveform above the take's, each with its pitch contour, both
// on the model's time line: the take is drawn warped onto the model, so the
// same words stand one above the other. Only draws; the analysis is done
// before it arrives. A click (or Enter at the keyboard cursor) asks to play
// a lane from that moment.
class ComparisonCanvas : public QWidget {
    Q_OBJECT
public:
    enum class Lane { Model, Take };

    explicit ComparisonCanvas(QWidget *parent = nullptr);

    void setComparison(std::shared_ptr<const Comparison> comparison);
    // The model second under a point, and the lane it is in.
    double modelSecondsAtX(int x) const;
    Lane laneAtY(int y) const;

    QSize sizeHint() const override { return {360, 220}; }
    QSize minimumSizeHint() const override { return {240, 120}; }

Q_SIGNALS:
    // `seconds` from the start of the lane's own signal.
    void playRequested(orvalen::ComparisonCanvas::Lane lane, double seconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void requestPlay(Lane lane, double modelSeconds);
    QRect laneRect(Lane lane) const;

    std::shared_ptr<const Comparison> m_comparison;
    double m_cursor = 0.0; // model seconds, for the keyboard
    Lane m_cursorLane = Lane::Model;
};

} // namespace orvalen
