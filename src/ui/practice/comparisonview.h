// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;

namespace orvalen {

class ComparisonCanvas;
struct Comparison;

// A take beside its model: the two waveforms with their pitch, lined up,
// and the numbers that tell them apart. A click on either waveform asks the
// host to play that file from there.
class ComparisonView : public QWidget {
    Q_OBJECT
public:
    explicit ComparisonView(QWidget *parent = nullptr);

    // The model is the span from `modelStart` (position units) of its file.
    void setComparison(std::shared_ptr<const Comparison> comparison, const QString &modelPath, std::int32_t modelStart,
                       const QString &takePath);
    ComparisonCanvas *canvas() const { return m_canvas; }

Q_SIGNALS:
    // `position` in position units of that file.
    void playRequested(const QString &path, std::int32_t position);

private:
    ComparisonCanvas *m_canvas;
    QLabel *m_labels[4];
    QLabel *m_values[4];
    QString m_modelPath;
    QString m_takePath;
    std::int32_t m_modelStart = 0;
};

} // namespace orvalen
