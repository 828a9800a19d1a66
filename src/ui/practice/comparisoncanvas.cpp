// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/comparisoncanvas.h"

#include "analysis/comparison.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvalen {

namespace {

// Pixels between the two lanes. laneRect takes the gap out of the height before halving it, so the
// take lane gets any odd pixel.
constexpr int kGap = 6;
// Each Left or Right press moves the keyboard cursor by this much model time. keyPressEvent clamps
// the cursor to zero and to the model's length.
constexpr double kKeyStepSeconds = 0.1;

// The waveform extent that lands in one pixel column. low and high start at zero, so every drawn
// column spans at least the centre line. any marks a column that got a frame, or that was filled
// from one.
struct Column {
    float low = 0.0f;
    float high = 0.0f;
    bool any = false;
};

// The pitch axis shared by both lanes: semitones, a little beyond the
// lowest and highest voiced frame of either.
std::pair<float, float> pitchAxis(const Comparison &c)
{
    // lo starts at the largest float and hi at the lowest, so the first voiced frame sets both. If
    // no frame is voiced, lo stays above hi.
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    for (const auto *frames : {&c.modelFrames.semitones, &c.takeFrames.semitones})
        for (float s : *frames)
            if (!std::isnan(s)) {
                lo = std::min(lo, s);
                hi = std::max(hi, s);
            }
    // Neither lane has a voiced frame, so a fixed range keeps the axis finite.
    if (lo > hi)
        return {48.0f, 72.0f};
    // Pads by 2 semitones below and above, with a span of at least 12. For example, voiced frames
    // from 55 to 58 give 53 to 67 rather than 53 to 60, so a flat voice does not fill the whole
    // lane height.
    return {lo - 2.0f, std::max(hi + 2.0f, lo + 12.0f)};
}

void drawLane(QPainter &p, const QRect &r, const std::vector<Column> &columns, const std::vector<QPointF> &pitch,
              const QColor &wave, const QString &title)
{
    p.fillRect(r, QColor(250, 250, 250));
    p.setPen(QColor(210, 210, 210));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const double mid = r.center().y();
    // The waveform is drawn about the lane's centre. A peak of magnitude 1 stops 2 px inside the
    // border.
    const double half = r.height() / 2.0 - 2.0;
    p.setPen(wave);
    // Draws one vertical stroke per pixel column, from high down to low. Columns with no frame are
    // left blank.
    for (std::size_t x = 0; x < columns.size(); ++x)
        if (columns[x].any)
            p.drawLine(QPointF(r.left() + double(x), mid - columns[x].high * half),
                       QPointF(r.left() + double(x), mid - columns[x].low * half));
    // Voiced frames only: a gap in the contour is a gap in the voice.
    p.setPen(QPen(QColor(200, 60, 20), 2));
    // A segment joins two successive frames only if both are voiced and they lie less than 4 px
    // apart. A wider jump, such as one the warp makes between neighbouring take frames, leaves a
    // gap rather than a line across.
    for (std::size_t k = 1; k < pitch.size(); ++k)
        if (!std::isnan(pitch[k - 1].y()) && !std::isnan(pitch[k].y()) && pitch[k].x() - pitch[k - 1].x() < 4.0)
            p.drawLine(pitch[k - 1], pitch[k]);
    p.setPen(Qt::black);
    p.drawText(r.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, title);
}

} // namespace

ComparisonCanvas::ComparisonCanvas(QWidget *parent) : QWidget(parent)
{
    // StrongFocus lets both Tab and a click give the canvas the keyboard, which the arrow and
    // Enter handling in keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    // Its arrows and Enter are its own in the practice window, not the window's keys.
    setProperty("focusedControl", QStringLiteral("cursor"));
    setAccessibleName(QStringLiteral("原声和录音的波形与音高"));
    setAccessibleDescription(QStringLiteral("上面是原声，下面是你的录音，已按原声的时间对齐。"
                                            "点击或按回车从该处播放；左右键移动位置，上下键选择原声或录音。"));
    // The tooltip repeats the accessible description, so sighted users get the same instructions.
    setToolTip(accessibleDescription());
}

void ComparisonCanvas::setComparison(std::shared_ptr<const Comparison> comparison)
{
    m_comparison = std::move(comparison);
    // A new comparison puts the keyboard cursor back at the start. The chosen lane is kept.
    m_cursor = 0.0;
    update();
}

QRect ComparisonCanvas::laneRect(Lane lane) const
{
    // Each lane gets half of the height less the gap, rounded down, and the take lane takes the
    // rest. For example, a height of 221 gives a model lane of 107 rows and a take lane of 108
    // rows starting at row 113.
    const int h = (height() - kGap) / 2;
    return lane == Lane::Model ? QRect(0, 0, width(), h) : QRect(0, h + kGap, width(), height() - h - kGap);
}

double ComparisonCanvas::modelSecondsAtX(int x) const
{
    if (!m_comparison || width() <= 0)
        return 0.0;
    // x is taken as a fraction of the width, clamped to 0..1, then scaled by the model's length.
    // For example, x 180 in a width of 360 with a 3 s model gives 1.5 s. Clicks past either edge
    // pin to the ends.
    return std::clamp(double(x) / width(), 0.0, 1.0) * m_comparison->model.seconds();
}

ComparisonCanvas::Lane ComparisonCanvas::laneAtY(int y) const
{
    // Everything above the take lane's top counts as the model lane, including the gap.
    return y < laneRect(Lane::Take).top() ? Lane::Model : Lane::Take;
}

void ComparisonCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // A model with no length gives nothing to scale time against, so only the background is
    // painted.
    if (!m_comparison || m_comparison->model.seconds() <= 0.0)
        return;
    const Comparison &c = *m_comparison;
    const int w = width();
    // Pixels per model second, the one scale for both lanes, the pause marks and the cursor. For
    // example, a width of 360 and a 3 s model give 120.
    const double perSecond = w / c.model.seconds();
    // Plain names, not a structured binding: the lane lambda captures them.
    const std::pair<float, float> pitchRange = pitchAxis(c);
    const float pitchLow = pitchRange.first;
    const float pitchHigh = pitchRange.second;

    // Both lanes take their peaks per hop from the analysis; the take's hops
    // go to the model time they line up with.
    const auto lane = [&](const FrameAnalysis &frames, const std::vector<double> *warp, const QRect &r) {
        // One Column per pixel of width. The max keeps a negative width from sizing the vector.
        std::vector<Column> columns(std::size_t(std::max(w, 0)));
        std::vector<QPointF> pitch;
        const double hopSeconds = frames.hopSeconds();
        for (int f = 0; f < frames.frameCount(); ++f) {
            // Model frames sit at their hop centre. A take frame f goes through the warp: warp[f]
            // is passed to modelFrames.frameSeconds. The take's warp is indexed without a check,
            // so it must hold an entry for every take frame.
            const double t = warp ? c.modelFrames.frameSeconds((*warp)[std::size_t(f)]) : (f + 0.5) * hopSeconds;
            // Frames past the right edge land on the last column.
            const int x = std::clamp(int(t * perSecond), 0, w - 1);
            Column &col = columns[std::size_t(x)];
            // When hops are narrower than a pixel, several frames share a column. The column keeps
            // the lowest low and the highest high.
            col.low = std::min(col.low, frames.low[std::size_t(f)]);
            col.high = std::max(col.high, frames.high[std::size_t(f)]);
            col.any = true;
            const float s = frames.semitones[std::size_t(f)];
            // The pitch point's x uses the warped time for the take. For the model it uses
            // frameSeconds(f), not the hop-centre time t.
            const double pt = warp ? t : frames.frameSeconds(f);
            // An unvoiced NaN stays NaN, so drawLane breaks the contour there. A voiced semitone
            // maps linearly onto the lane. For example, on an axis of 53 to 67, a lane 100 high
            // with its bottom at 99 puts 60 at y 49.
            const double y =
                std::isnan(s) ? std::nan("") : r.bottom() - (s - pitchLow) / (pitchHigh - pitchLow) * r.height();
            pitch.emplace_back(pt * perSecond, y);
        }
        // Columns narrower than a hop fall between hops: they take the
        // hop before them, so the waveform has no holes.
        std::size_t filled = 0;
        // filled tracks the last column that had frames, and each column between it and the next
        // such column copies it. If column 0 is empty, the any check leaves the columns before the
        // first filled one blank. Columns after the last filled one also stay blank. For example,
        // with only columns 3 and 6 filled, columns 4 and 5 copy column 3, and columns 0 to 2 stay
        // empty.
        for (std::size_t x = 0; x < columns.size(); ++x) {
            if (!columns[x].any)
                continue;
            for (std::size_t gap = filled + 1; x > 0 && gap < x && columns[filled].any; ++gap)
                columns[gap] = columns[filled];
            filled = x;
        }
        return std::pair{columns, pitch};
    };
    const QRect modelRect = laneRect(Lane::Model);
    const QRect takeRect = laneRect(Lane::Take);
    const auto [modelColumns, modelPitch] = lane(c.modelFrames, nullptr, modelRect);
    // The take is laid out through takeToModel, so its words stand under the model's.
    const auto [takeColumns, takePitch] = lane(c.takeFrames, &c.takeToModel, takeRect);
    drawLane(p, modelRect, modelColumns, modelPitch, QColor(40, 90, 160), QStringLiteral("原声"));
    drawLane(p, takeRect, takeColumns, takePitch, QColor(40, 130, 70), QStringLiteral("我的录音"));

    // The pauses that differ, marked on the lane that has them.
    p.setPen(Qt::NoPen);
    // Extra pauses are marked on the take lane at their model-time place, at least 2 px wide so a
    // short one stays visible. Missing pauses below are marked on the model lane at their true
    // width.
    for (const PauseDifference &d : c.extraPauses)
        p.fillRect(QRectF(d.inModel.start * perSecond, takeRect.top(), std::max(2.0, d.inModel.length() * perSecond),
                          takeRect.height()),
                   QColor(240, 160, 0, 70));
    for (const PauseDifference &d : c.missingPauses)
        p.fillRect(
            QRectF(d.inModel.start * perSecond, modelRect.top(), d.inModel.length() * perSecond, modelRect.height()),
            QColor(240, 160, 0, 70));
    // The cursor belongs to the keyboard, so it is drawn only while the canvas has focus, on the
    // chosen lane.
    if (hasFocus()) {
        const QRect r = laneRect(m_cursorLane);
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DashLine));
        p.drawLine(QPointF(m_cursor * perSecond, r.top()), QPointF(m_cursor * perSecond, r.bottom()));
    }
}

void ComparisonCanvas::requestPlay(Lane lane, double modelSeconds)
{
    if (!m_comparison)
        return;
    // The model lane plays straight from model seconds. The take lane converts through
    // takeSecondsAt, so the take starts at the matching moment in its own signal.
    Q_EMIT playRequested(lane, lane == Lane::Model ? modelSeconds : m_comparison->takeSecondsAt(modelSeconds));
}

void ComparisonCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    // A click also moves the keyboard cursor and lane, so the arrows carry on from the clicked
    // point.
    m_cursor = modelSecondsAtX(at.x());
    m_cursorLane = laneAtY(at.y());
    update();
    requestPlay(m_cursorLane, m_cursor);
}

void ComparisonCanvas::keyPressEvent(QKeyEvent *event)
{
    // With no comparison the length is zero, so Right cannot move the cursor past 0.
    const double length = m_comparison ? m_comparison->model.seconds() : 0.0;
    switch (event->key()) {
    case Qt::Key_Left:
        m_cursor = std::max(0.0, m_cursor - kKeyStepSeconds);
        break;
    case Qt::Key_Right:
        m_cursor = std::min(length, m_cursor + kKeyStepSeconds);
        break;
    case Qt::Key_Up:
        m_cursorLane = Lane::Model;
        break;
    case Qt::Key_Down:
        m_cursorLane = Lane::Take;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        requestPlay(m_cursorLane, m_cursor);
        break;
    default:
        // Unhandled keys go to the base class and skip the repaint.
        return QWidget::keyPressEvent(event);
    }
    update();
}

} // namespace orvalen
