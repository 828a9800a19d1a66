// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/progress/progresswindow.h"

#include "app/dialogs.h"
#include "ui/progress/progresscharts.h"

#include <QChart>
#include <QChartView>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace orvalen {

namespace {

// The whole result of one worker run, carried back through the QFutureWatcher. An empty error
// means every figure was read. Otherwise the error text is shown beside whatever figures came
// back.
struct Counted {
    review::ProgressFigures figures;
    QString error;
};

// On a worker: a connection of its own to learner.db, gone when done.
Counted countFigures(const QString &path, const QMap<QString, int> &sizes, const std::function<QDateTime()> &now)
{
    Counted out;
    // Each run gets a unique connection name, because Qt keys connections by name and a connection
    // may only be used on the thread that made it. Two windows counting at once would otherwise
    // share one.
    const QString name = QStringLiteral("progress-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // The handle lives in this inner block so that it is destroyed before removeDatabase. If a
        // QSqlDatabase still refers to the connection when it is removed, Qt warns.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // If another connection holds a lock on learner.db, the worker waits up to 5000 ms for it
        // instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            out.error = db.lastError().text();
        } else {
            review::ProgressCalculator calc(db, now);
            out.figures = calc.figures(sizes);
            // The calculator's error may be set even though figures were returned. showFigures
            // shows both.
            out.error = calc.errorString();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// The chart captions in grid order. Index i is shared by m_views, the "save<i>" button and the
// chart list in showFigures, so all four must stay in the same order.
const char *const kChartNames[] = {"学习日历", "各教材的句子", "听写正确率", "今后 30 天的复习"};

} // namespace

ProgressWindow::ProgressWindow(ProgressWindowParts parts, QWidget *parent)
    : QWidget(parent, Qt::Window), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(QStringLiteral("统计 - ") + m_parts.appTitle);
    setAccessibleName(QStringLiteral("统计"));
    auto *layout = new QVBoxLayout(this);
    m_runs = new QLabel(QStringLiteral("正在统计…"), this);
    m_runs->setObjectName(QStringLiteral("runs"));
    m_runs->setAccessibleName(QStringLiteral("连续学习天数"));
    QFont big = m_runs->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_runs->setFont(big);
    layout->addWidget(m_runs);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *grid = new QGridLayout(inner);
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromUtf8(kChartNames[i]);
        auto *view = new QChartView(inner);
        view->setObjectName(QStringLiteral("chart%1").arg(i));
        view->setAccessibleName(name);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(i == 0 ? QSize(720, 240) : QSize(420, 280));
        view->setFocusPolicy(Qt::NoFocus);
        // "&%2" gives the buttons the mnemonics 1 to 4.
        auto *save = new QPushButton(QStringLiteral("把“%1”另存为 PNG(&%2)…").arg(name).arg(i + 1), inner);
        save->setObjectName(QStringLiteral("save%1").arg(i));
        save->setAccessibleName(QStringLiteral("把%1另存为 PNG 图片").arg(name));
        // Each button stays disabled until showFigures has given its view a real chart.
        save->setEnabled(false);
        connect(save, &QPushButton::clicked, this, [this, i] { askAndSave(i); });
        // For i = 0 the chart goes at row 0, spanning both columns. For i = 1 it goes at row 2,
        // column 0; for i = 2 at row 2, column 1; for i = 3 at row 4, column 0. Each save button
        // sits on the row below its chart.
        const int row = i == 0 ? 0 : 2 * ((i + 1) / 2);
        const int column = i == 0 ? 0 : (i + 1) % 2;
        grid->addWidget(view, row, column, 1, i == 0 ? 2 : 1);
        grid->addWidget(save, row + 1, column, 1, i == 0 ? 2 : 1, Qt::AlignLeft);
        m_views << view;
    }
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setAccessibleName(QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(1000, 760);

    // The watcher is a child of the window. If the window is destroyed before the count ends, the
    // watcher goes with it and the finished handler never runs.
    auto *watcher = new QFutureWatcher<Counted>(this);
    connect(watcher, &QFutureWatcher<Counted>::finished, this, [this, watcher] {
        const Counted c = watcher->result();
        showFigures(c.figures, c.error);
        watcher->deleteLater();
    });
    // QtConcurrent::run copies the path, sizes and clock into the task, so the worker never reads
    // m_parts.
    watcher->setFuture(QtConcurrent::run(countFigures, m_parts.learnerDbPath, m_parts.courseSizes, m_parts.now));
}

QString ProgressWindow::runsText() const
{
    return m_runs->text();
}

void ProgressWindow::showFigures(const review::ProgressFigures &figures, const QString &error)
{
    const QString runs =
        QStringLiteral("已连续学习 %1 天，最长连续 %2 天").arg(figures.currentRun).arg(figures.longestRun);
    // The run counts are shown even when reading failed, with the error appended in parentheses.
    m_runs->setText(error.isEmpty() ? runs : runs + QStringLiteral("（有的数字没有读出：%1）").arg(error));
    m_runs->setAccessibleDescription(m_runs->text());
    ChartLook look;
    // A window colour with lightness below 128 (of 255) counts as a dark palette.
    look.dark = palette().color(QPalette::Window).lightness() < 128;
    look.text = palette().color(QPalette::WindowText);
    look.empty = look.dark ? QColor(0x3a, 0x3f, 0x47) : QColor(0xeb, 0xed, 0xf0);
    const QList<QChart *> charts{calendarChart(figures, look), coursesChart(figures, m_parts.courseTitles, look),
                                 accuracyChart(figures, look), dueChart(figures, look)};
    for (int i = 0; i < charts.size(); ++i) {
        // setChart only releases the previous chart; it does not delete it. So the one the view
        // held before, at first the view's own empty chart, is deleted here.
        QChart *old = m_views[i]->chart();
        m_views[i]->setChart(charts[i]);
        delete old;
        // The button is found by the object name it was given in the constructor.
        findChild<QPushButton *>(QStringLiteral("save%1").arg(i))->setEnabled(true);
    }
    // Emitted only after all four charts are in place and their buttons enabled.
    Q_EMIT figuresShown();
}

void ProgressWindow::askAndSave(int index)
{
    const std::optional<QString> path =
        m_parts.dialogs.saveFile(QStringLiteral("把“%1”另存为").arg(QString::fromUtf8(kChartNames[index])),
                                 QStringLiteral("PNG 图片|*.png"), true);
    // A cancelled dialog returns nullopt and nothing is saved. ".png" is appended unless the name
    // already ends with it in any case: "chart" becomes "chart.png", while "A.PNG" stays as it is.
    if (path)
        saveChart(index,
                  path->endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? *path : *path + QStringLiteral(".png"));
}

void ProgressWindow::saveChart(int index, const QString &path)
{
    // The picture at the screen's own scale (2× on a 2× screen); the file is
    // written on a worker.
    const QImage image = m_views.value(index)->grab().toImage();
    // The grab happens here on the GUI thread, where widgets must be painted; only the encoding
    // and writing go to the worker.
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, path] {
        const bool ok = watcher->result();
        // A failed save shows a message, and `saved` is emitted whether or not the save succeeded.
        if (!ok)
            m_parts.dialogs.message(QStringLiteral("图片没有保存：") + path, m_parts.appTitle, MsgButtons::Ok,
                                    MsgIcon::Exclamation);
        Q_EMIT saved(ok, path);
        watcher->deleteLater();
    });
    // The image is captured by value into the task. A null grab counts as a failure without trying
    // to write.
    watcher->setFuture(QtConcurrent::run([image, path] { return !image.isNull() && image.save(path, "PNG"); }));
}

void ProgressWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the window; every other key goes on to QWidget.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvalen
