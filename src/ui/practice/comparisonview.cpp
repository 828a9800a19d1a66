// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/comparisonview.h"

#include "analysis/comparison.h"
#include "ui/practice/comparisoncanvas.h"
#include "ui/practice/comparisontext.h"

#include <QFormLayout>
#include <QVBoxLayout>
#include <QLabel>

#include <cmath>

namespace orvalen {

// The canvas is made in the initializer, so it exists before the layout and the connect below use
// it.
ComparisonView::ComparisonView(QWidget *parent) : QWidget(parent), m_canvas(new ComparisonCanvas(this))
{
    setAccessibleName(QStringLiteral("录音对比"));
    auto *numbers = new QFormLayout;
    // Four rows, in the order setComparison fills them from its numbers array.
    for (int k = 0; k < 4; ++k) {
        m_labels[k] = new QLabel(this);
        m_values[k] = new QLabel(this);
        m_values[k]->setWordWrap(true);
        m_values[k]->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        // Selectable text and Tab focus let keyboard and screen-reader users reach each value.
        m_values[k]->setFocusPolicy(Qt::TabFocus); // read by a screen reader in turn
        numbers->addRow(m_labels[k], m_values[k]);
    }
    // The numbers under the waveforms, so they read in whole lines in a
    // panel docked beside the sentence.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_canvas, 1);
    layout->addLayout(numbers);
    connect(m_canvas, &ComparisonCanvas::playRequested, this, [this](ComparisonCanvas::Lane lane, double seconds) {
        // Canvas seconds become position units at 100 per second, rounded. For example, 1.234 s
        // gives 123. The model adds its span's start in its file; the take plays from its own
        // start.
        const auto units = std::int32_t(std::lround(seconds * 100.0));
        if (lane == ComparisonCanvas::Lane::Model)
            Q_EMIT playRequested(m_modelPath, m_modelStart + units);
        else
            Q_EMIT playRequested(m_takePath, units);
    });
}

void ComparisonView::setComparison(std::shared_ptr<const Comparison> comparison, const QString &modelPath,
                                   std::int32_t modelStart, const QString &takePath)
{
    // Paths and start are stored even when the comparison is null, so later clicks use the newest
    // files.
    m_modelPath = modelPath;
    m_modelStart = modelStart;
    m_takePath = takePath;
    // A null comparison leaves the previous texts in the labels. Only the canvas is cleared.
    if (comparison) {
        const ComparisonNumber numbers[] = {speakingTimeText(*comparison), extraPausesText(*comparison),
                                            missingPausesText(*comparison), pitchRangeText(*comparison)};
        for (int k = 0; k < 4; ++k) {
            m_labels[k]->setText(numbers[k].label + QStringLiteral("："));
            m_labels[k]->setToolTip(numbers[k].toolTip);
            // Pins the label to its text width so the form layout does not squeeze it.
            m_labels[k]->setMinimumWidth(m_labels[k]->sizeHint().width());
            m_values[k]->setText(numbers[k].value);
            m_values[k]->setToolTip(numbers[k].toolTip);
            // A screen reader reads the name: the number goes with it.
            m_values[k]->setAccessibleName(numbers[k].label + QStringLiteral("：") + numbers[k].value);
            m_values[k]->setAccessibleDescription(numbers[k].toolTip);
        }
    }
    // The canvas gets the pointer last, after the numbers have read it.
    m_canvas->setComparison(std::move(comparison));
}

} // namespace orvalen
