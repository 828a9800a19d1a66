// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/progress/progresscharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTimeAxis>
#include <QHorizontalStackedBarSeries>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

namespace orvalen {

namespace {

// Greens that read on a light and on a dark background alike.
const QColor kShades[] = {QColor(0x9b, 0xe9, 0xa8), QColor(0x40, 0xc4, 0x63), QColor(0x30, 0xa1, 0x4e),
                          QColor(0x21, 0x6e, 0x39)};

// Builds four progress charts from review::ProgressFigures: a year's calendar of daily practice
// minutes, per-course stacked counts of new, learning and known sentences, daily dictation
// accuracy, and the sentences due on each coming day. Each builder starts from newChart, which
// sets a light or dark theme, no animation and square corners. It then adds its series and creates
// axes coloured with the look's text colour through styleAxis. It attaches both axes to every
// series and returns a new chart for the caller to own.
QChart *newChart(const QString &title, const ChartLook &look)
{
    auto *chart = new QChart;
    chart->setTheme(look.dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    return chart;
}

void styleAxis(QAbstractAxis *axis, const ChartLook &look)
{
    axis->setLabelsColor(look.text);
    axis->setTitleBrush(look.text);
}

} // namespace

int minutesLevel(int minutes)
{
    // Each bucket includes its upper bound: 5 minutes is level 1, 6 is level 2, and 31 is level 4.
    // Zero or negative minutes are level 0.
    if (minutes <= 0)
        return 0;
    if (minutes <= 5)
        return 1;
    if (minutes <= 15)
        return 2;
    if (minutes <= 30)
        return 3;
    return 4;
}

QChart *calendarChart(const review::ProgressFigures &figures, const ChartLook &look)
{
    QChart *chart = newChart(QStringLiteral("学习日历（最近十二个月，每天练习的分钟数）"), look);
    // The first column starts on the Monday of the week a year ago.
    const QDate first = figures.today.addYears(-1).addDays(1);
    // Qt numbers weekdays from Monday 1 to Sunday 7, so stepping back dayOfWeek - 1 days reaches
    // Monday. A Wednesday moves back two days.
    const QDate monday = first.addDays(1 - first.dayOfWeek());
    // One series per level gives each level its own colour and legend entry. Level 0 uses the
    // look's empty colour, and levels 1 to 4 use the greens in order.
    QScatterSeries *levels[5];
    const QString names[5] = {QStringLiteral("没有练习"), QStringLiteral("1–5 分钟"), QStringLiteral("6–15 分钟"),
                              QStringLiteral("16–30 分钟"), QStringLiteral("30 分钟以上")};
    for (int i = 0; i < 5; ++i) {
        levels[i] = new QScatterSeries;
        levels[i]->setName(names[i]);
        levels[i]->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        levels[i]->setMarkerSize(11);
        levels[i]->setColor(i == 0 ? look.empty : kShades[i - 1]);
        levels[i]->setBorderColor(Qt::transparent);
    }
    auto *months = new QCategoryAxis;
    months->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (QDate d = first; d <= figures.today; d = d.addDays(1)) {
        // Each day is one square. x is its week counted from that Monday, and y is 7 minus its
        // weekday, so Monday sits at 6 at the top and Sunday at 0 at the bottom.
        const int week = int(monday.daysTo(d) / 7);
        // A day absent from minutesByDay takes the container's default value.
        levels[minutesLevel(figures.minutesByDay.value(d))]->append(week, 7 - d.dayOfWeek());
        // Each month's label sits on the week that holds its first day.
        if (d.day() == 1)
            months->append(QStringLiteral("%1月").arg(d.month()), week);
    }
    for (QScatterSeries *s : levels)
        chart->addSeries(s);
    auto *weekdays = new QCategoryAxis;
    weekdays->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // In rising order: a category axis drops a label below the one before.
    weekdays->append(QStringLiteral("日"), 0);
    weekdays->append(QStringLiteral("五"), 2);
    weekdays->append(QStringLiteral("三"), 4);
    weekdays->append(QStringLiteral("一"), 6);
    // One spare unit on each side keeps the edge squares from being cut off at the axis ends.
    months->setRange(-1, monday.daysTo(figures.today) / 7 + 1);
    weekdays->setRange(-1, 7);
    for (QCategoryAxis *axis : {months, weekdays}) {
        axis->setGridLineVisible(false);
        axis->setLineVisible(false);
        styleAxis(axis, look);
    }
    chart->addAxis(months, Qt::AlignBottom);
    chart->addAxis(weekdays, Qt::AlignLeft);
    for (QScatterSeries *s : levels) {
        s->attachAxis(months);
        s->attachAxis(weekdays);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

QChart *coursesChart(const review::ProgressFigures &figures, const QMap<QString, QString> &titles,
                     const ChartLook &look)
{
    QChart *chart = newChart(QStringLiteral("各教材的句子：新句、学习中、已掌握（记忆稳定超过 21 天）"), look);
    auto *fresh = new QBarSet(QStringLiteral("新句"));
    auto *learning = new QBarSet(QStringLiteral("学习中"));
    auto *known = new QBarSet(QStringLiteral("已掌握"));
    learning->setColor(kShades[0]);
    known->setColor(kShades[2]);
    fresh->setColor(look.empty);
    QStringList names;
    for (const review::CourseProgress &c : figures.courses) {
        // A course without an entry in titles is shown by its own key.
        names << titles.value(c.course, c.course);
        *fresh << c.newCount;
        *learning << c.learning;
        *known << c.known;
    }
    auto *series = new QHorizontalStackedBarSeries;
    // Known is appended first, so each bar stacks known, then learning, then new, going out from
    // the axis.
    series->append({known, learning, fresh});
    chart->addSeries(series);
    auto *axis = new QBarCategoryAxis;
    axis->append(names);
    auto *count = new QValueAxis;
    count->setLabelFormat(QStringLiteral("%d"));
    styleAxis(axis, look);
    styleAxis(count, look);
    chart->addAxis(axis, Qt::AlignLeft);
    chart->addAxis(count, Qt::AlignBottom);
    series->attachAxis(axis);
    series->attachAxis(count);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

QChart *accuracyChart(const review::ProgressFigures &figures, const ChartLook &look)
{
    QChart *chart = newChart(QStringLiteral("听写正确率（每天的平均得分）"), look);
    auto *series = new QLineSeries;
    series->setName(QStringLiteral("正确率"));
    series->setPointsVisible(true);
    for (const review::AccuracyDay &d : figures.accuracy)
        series->append(QDateTime(d.date, QTime(12, 0)).toMSecsSinceEpoch(), d.accuracy);
    chart->addSeries(series);
    auto *time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("M/d"));
    // The axis always spans the past year up to the end of today, however few days have scores.
    time->setRange(QDateTime(figures.today.addYears(-1), QTime(0, 0)),
                   QDateTime(figures.today.addDays(1), QTime(0, 0)));
    auto *score = new QValueAxis;
    score->setRange(0, 100);
    score->setLabelFormat(QStringLiteral("%d"));
    styleAxis(time, look);
    styleAxis(score, look);
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(score, Qt::AlignLeft);
    series->attachAxis(time);
    series->attachAxis(score);
    chart->legend()->hide();
    return chart;
}

QChart *dueChart(const review::ProgressFigures &figures, const ChartLook &look)
{
    QChart *chart = newChart(QStringLiteral("今后 30 天每天要复习的句子"), look);
    auto *set = new QBarSet(QStringLiteral("到期"));
    set->setColor(kShades[1]);
    QStringList days;
    for (int i = 0; i < figures.dueByDay.size(); ++i) {
        *set << figures.dueByDay[i];
        const QDate d = figures.today.addDays(i);
        // Only today, the first of a month and every fifth day get a date. The other days get i
        // zero-width spaces, for example seven for day 7, so each label is distinct and invisible,
        // since the category axis does not take duplicate names.
        days << (i == 0                       ? QStringLiteral("今天")
                 : d.day() == 1 || i % 5 == 0 ? QStringLiteral("%1/%2").arg(d.month()).arg(d.day())
                                              : QString(i, QChar(0x200B)));
    }
    auto *series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto *axis = new QBarCategoryAxis;
    axis->append(days);
    auto *count = new QValueAxis;
    count->setLabelFormat(QStringLiteral("%d"));
    styleAxis(axis, look);
    styleAxis(count, look);
    chart->addAxis(axis, Qt::AlignBottom);
    chart->addAxis(count, Qt::AlignLeft);
    series->attachAxis(axis);
    series->attachAxis(count);
    chart->legend()->hide();
    return chart;
}

} // namespace orvalen
