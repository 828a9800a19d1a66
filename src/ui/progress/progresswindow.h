// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "review/progressfigures.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>

class QChartView;
class QLabel;

namespace orvalen {

class Dialogs;

struct ProgressWindowParts {
    QString learnerDbPath;          // learner.db, read on a worker through a connection of its own
    QMap<QString, int> courseSizes; // by course key
    QMap<QString, QString> courseTitles;
    Dialogs &dialogs;
    QString appTitle;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// 统计: the learner's progress in charts. The figures are counted on a
// worker; the window shows "正在统计…" until they come. Each chart can be
// saved as a PNG; Esc closes the window.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(ProgressWindowParts parts, QWidget *parent = nullptr);

    QList<QChartView *> chartViews() const { return m_views; }
    QString runsText() const;
    // Saves chart `index` as a PNG at `path` on a worker; `saved` tells.
    void saveChart(int index, const QString &path);

Q_SIGNALS:
    void figuresShown();
    void saved(bool ok, const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showFigures(const review::ProgressFigures &figures, const QString &error);
    void askAndSave(int index);

    ProgressWindowParts m_parts;
    QLabel *m_runs = nullptr;
    QList<QChartView *> m_views;
};

} // namespace orvalen
