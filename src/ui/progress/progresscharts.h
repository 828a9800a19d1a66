// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "review/progressfigures.h"

#include <QColor>
#include <QMap>
#include <QString>

class QChart;

namespace orvalen {

// How the charts are coloured: from the window's palette, so a dark
// palette gives dark charts.
struct ChartLook {
    bool dark = false;
    QColor text;
    QColor empty; // a calendar day without practice
};

// The shade of a calendar day by its minutes: 0 for none, then 1 to 4
// (up to 5, 15, 30 and more minutes).
int minutesLevel(int minutes);

// The charts of the progress window, each a new chart the caller owns.
// The calendar: the last twelve months, a column per week and a row per
// day of the week, shaded by minutes practised.
QChart *calendarChart(const review::ProgressFigures &figures, const ChartLook &look);
// New, learning and known per course, by the course's title.
QChart *coursesChart(const review::ProgressFigures &figures, const QMap<QString, QString> &titles,
                     const ChartLook &look);
QChart *accuracyChart(const review::ProgressFigures &figures, const ChartLook &look);
QChart *dueChart(const review::ProgressFigures &figures, const ChartLook &look);

} // namespace orvalen
