// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/exportdialog.h"

#include "export/exportoutput.h"
#include "practice/practicematerial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace orvalen {

using namespace exporting;

// The constructor builds every control and connects them to updateControls, browse, startExport
// and the job's signals. It then proposes an output path in the Documents folder for the initial
// scope and format. With no valid current material, the title is empty and the row range shrinks
// to 1..1.
ExportDialog::ExportDialog(Sources sources, QWidget *parent) : QDialog(parent), m_sources(std::move(sources))
{
    setWindowTitle(QStringLiteral("导出"));
    setAccessibleName(QStringLiteral("导出"));
    // If current is negative or past the end of materials, there is no material. The scope items
    // still appear, but the quoted title is empty and the row count is 0.
    const bool hasMaterial = m_sources.current >= 0 && m_sources.current < m_sources.materials.size();
    const QString title = hasMaterial ? m_sources.materials[m_sources.current].title : QString();
    const int rows = hasMaterial ? int(m_sources.materials[m_sources.current].sentences.size()) : 0;

    m_scope = new QComboBox(this);
    m_scope->setAccessibleName(QStringLiteral("导出范围"));
    // Each scope item stores its ExportScope value as item data. choice(), setScope and
    // updateControls read and find items by that data rather than by index, because the search
    // item is only sometimes present.
    m_scope->addItem(QStringLiteral("“%1”全部").arg(title), int(ExportScope::Material));
    m_scope->addItem(QStringLiteral("“%1”的几句").arg(title), int(ExportScope::Rows));
    m_scope->addItem(QStringLiteral("生句本"), int(ExportScope::Notebook));
    // The search scope is offered only when the search text holds more than whitespace. Without
    // it, the later items move up one index, which is why lookups go through findData.
    if (!m_sources.searchText.trimmed().isEmpty())
        m_scope->addItem(QStringLiteral("搜索结果：%1").arg(m_sources.searchText.trimmed()), int(ExportScope::Search));
    m_scope->addItem(QStringLiteral("今日复习过的句子（%1 句）").arg(m_sources.reviewedToday.size()),
                     int(ExportScope::ReviewedToday));

    m_first = new QSpinBox(this);
    m_last = new QSpinBox(this);
    // Both spin boxes span 1..rows, with a floor of 1 so an empty material still gives a valid
    // range. For example, 12 sentences gives 1..12; first starts at 1 and last is set to 12,
    // covering the whole material.
    for (QSpinBox *box : {m_first, m_last})
        box->setRange(1, std::max(1, rows));
    m_last->setValue(std::max(1, rows));
    m_first->setAccessibleName(QStringLiteral("从第几句"));
    m_last->setAccessibleName(QStringLiteral("到第几句"));
    auto *rowsLine = new QHBoxLayout;
    auto *from = new QLabel(QStringLiteral("从第(&F)"), this);
    from->setBuddy(m_first);
    auto *to = new QLabel(QStringLiteral("句到第(&T)"), this);
    to->setBuddy(m_last);
    rowsLine->addWidget(from);
    rowsLine->addWidget(m_first);
    rowsLine->addWidget(to);
    rowsLine->addWidget(m_last);
    rowsLine->addWidget(new QLabel(QStringLiteral("句"), this));
    rowsLine->addStretch();

    m_format = new QComboBox(this);
    m_format->setAccessibleName(QStringLiteral("导出格式"));
    m_format->addItem(QStringLiteral("Anki 卡片包 (.apkg)"), int(ExportFormat::Apkg));
    m_format->addItem(QStringLiteral("中英文稿 PDF (.pdf)"), int(ExportFormat::Pdf));
    m_format->addItem(QStringLiteral("中英文稿网页 (.html)"), int(ExportFormat::Html));
    m_format->addItem(QStringLiteral("SRT 字幕 (.srt)"), int(ExportFormat::Srt));
    m_format->addItem(QStringLiteral("LRC 歌词字幕 (.lrc)"), int(ExportFormat::Lrc));
    m_format->addItem(QStringLiteral("给老师的录音 (.zip)"), int(ExportFormat::Takes));

    m_withTakes = new QCheckBox(QStringLiteral("卡片附上我的录音(&W)"), this);
    m_withTakes->setAccessibleName(QStringLiteral("卡片附上我的录音"));
    // This is only the first enabling. updateControls, called at the end of the constructor, also
    // requires the Apkg format and no running job.
    m_withTakes->setEnabled(m_sources.takes.has_value());

    m_output = new QLineEdit(this);
    m_output->setAccessibleName(QStringLiteral("保存到"));
    m_browse = new QPushButton(QStringLiteral("浏览(&B)…"), this);
    m_browse->setAccessibleName(QStringLiteral("选择保存位置"));
    auto *outputLine = new QHBoxLayout;
    outputLine->addWidget(m_output, 1);
    outputLine->addWidget(m_browse);

    m_progress = new QProgressBar(this);
    m_progress->setAccessibleName(QStringLiteral("导出进度"));
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_status = new QLabel(this);
    m_status->setAccessibleName(QStringLiteral("导出状态"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_export = new QPushButton(QStringLiteral("导出(&E)"), this);
    m_export->setAccessibleName(QStringLiteral("开始导出"));
    m_export->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("关闭"), this);
    m_cancel->setAccessibleName(QStringLiteral("取消或关闭"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(m_cancel);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("范围(&S)："), m_scope);
    form->addRow(QString(), rowsLine);
    form->addRow(QStringLiteral("格式(&M)："), m_format);
    form->addRow(QString(), m_withTakes);
    // The row holds a layout, which a label cannot take as its buddy.
    auto *outputLabel = new QLabel(QStringLiteral("保存到(&O)："), this);
    outputLabel->setBuddy(m_output);
    form->addRow(outputLabel, outputLine);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    connect(m_scope, &QComboBox::currentIndexChanged, this, &ExportDialog::updateControls);
    // A format change rewrites the extension of whatever path is in the box. The complete base
    // name keeps every dot but the last, so "lesson.1.pdf" switched to the takes format becomes
    // "lesson.1.zip" in the same folder.
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] {
        // A proposed name follows the format; one the learner typed stays.
        const QString out = m_output->text();
        // An empty box stays empty; no path is invented here.
        if (!out.isEmpty()) {
            const QFileInfo info(out);
            QString base = info.completeBaseName();
            // A name without a suffix keeps its whole file name as the base, so the new extension
            // is appended to it.
            if (info.suffix().isEmpty())
                base = info.fileName();
            m_output->setText(info.dir().filePath(
                base + (format() == ExportFormat::Takes ? QStringLiteral(".zip") : suffixOf(format()))));
        }
        updateControls();
    });
    connect(m_browse, &QPushButton::clicked, this, &ExportDialog::browse);
    connect(m_export, &QPushButton::clicked, this, &ExportDialog::startExport);
    connect(m_cancel, &QPushButton::clicked, this, &ExportDialog::reject);
    connect(&m_job, &ExportJob::progressed, this, [this](int done, int total) {
        // The floor of 1 keeps the range non-empty when the job reports a total of 0. This also
        // ends the busy bar that startExport set.
        m_progress->setRange(0, std::max(1, total));
        m_progress->setValue(done);
    });
    connect(&m_job, &ExportJob::finished, this, &ExportDialog::finished);

    // If the initial choice resolves to a selection, the suggested file name goes into the
    // Documents folder. Otherwise the problem is discarded and the box is left empty.
    ExportProblem ignored;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (const auto selection = selectionOfChoice(choice(), m_sources.materials, &ignored))
        m_output->setText(QDir(folder).filePath(suggestedFileName(*selection, format())));
    updateControls();
}

// A snapshot of the controls and the sources. The row numbers are the 1-based spin box values and
// are sent whatever the scope is.
ExportChoice ExportDialog::choice() const
{
    ExportChoice c;
    c.scope = ExportScope(m_scope->currentData().toInt());
    c.material = m_sources.current;
    c.firstRow = m_first->value();
    c.lastRow = m_last->value();
    c.searchText = m_sources.searchText;
    c.reviewedToday = m_sources.reviewedToday;
    return c;
}

ExportFormat ExportDialog::format() const
{
    return ExportFormat(m_format->currentData().toInt());
}

void ExportDialog::setScope(ExportScope scope)
{
    // findData gives -1 for a scope that is not listed (Search without search text), and
    // setCurrentIndex(-1) leaves no item selected.
    m_scope->setCurrentIndex(m_scope->findData(int(scope)));
}

void ExportDialog::setFormat(ExportFormat format)
{
    // The same lookup by item data as setScope; an unlisted format leaves no item selected.
    m_format->setCurrentIndex(m_format->findData(int(format)));
}

void ExportDialog::setOutput(const QString &path)
{
    m_output->setText(path);
}

void ExportDialog::setWithTakes(bool withTakes)
{
    m_withTakes->setChecked(withTakes);
}

QString ExportDialog::statusText() const
{
    return m_status->text();
}

void ExportDialog::updateControls()
{
    // While a job runs, every control except the cancel button is disabled, so the choice cannot
    // change under the export. The row boxes are enabled only for the Rows scope.
    const bool running = m_job.isRunning();
    const bool rows = ExportScope(m_scope->currentData().toInt()) == ExportScope::Rows;
    m_first->setEnabled(!running && rows);
    m_last->setEnabled(!running && rows);
    for (QWidget *w : std::initializer_list<QWidget *>{m_scope, m_format, m_output, m_browse, m_export})
        w->setEnabled(!running);
    // Only a card carries one take; a teacher's export takes them all.
    m_withTakes->setEnabled(!running && m_sources.takes && format() == ExportFormat::Apkg);
    // The button reads 取消 while running and 关闭 otherwise; reject() decides which of the two it
    // actually does.
    m_cancel->setText(running ? QStringLiteral("取消(&C)") : QStringLiteral("关闭"));
}

void ExportDialog::browse()
{
    const ExportFormat f = format();
    // The filter pairs the upper-cased format name with its extension. For a format named pdf with
    // suffix ".pdf", it reads "PDF (*.pdf)".
    const QString filter = f == ExportFormat::Takes
                               ? QStringLiteral("ZIP (*.zip)")
                               : QStringLiteral("%1 (*%2)").arg(formatName(f).toUpper(), suffixOf(f));
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("导出到"), m_output->text(), filter);
    // Cancelling the file dialog returns an empty string, which leaves the current path unchanged.
    if (!chosen.isEmpty())
        m_output->setText(chosen);
}

bool ExportDialog::startExport()
{
    // A second start while a job runs is refused, with no message.
    if (m_job.isRunning())
        return false;
    ExportProblem problem;
    std::optional<ExportSelection> selection = selectionOfChoice(choice(), m_sources.materials, &problem);
    if (selection) {
        // The output is checked only once a selection exists, so a selection problem takes
        // precedence over a path problem.
        if (const auto refusal = refusalOfOutput(m_output->text(), format()))
            problem = *refusal;
    }
    // Any problem text, whether left by selectionOfChoice or by the output refusal, stops the
    // export, even when a selection came back.
    if (!selection || !problem.chinese.isEmpty()) {
        m_status->setText(problem.chinese);
        return false;
    }
    ExportRequest request;
    request.format = format();
    request.out = m_output->text();
    // isEnabled already folds in updateControls' conditions, so a box left checked from an Apkg
    // choice is ignored after switching to another format.
    request.withTakes = m_withTakes->isEnabled() && m_withTakes->isChecked();
    request.selection = std::move(*selection);
    request.date = QDate::currentDate();
    // finished() builds its end message against this path.
    m_runningOut = request.out;
    // A 0..0 range shows a busy bar until the job's first progressed signal sets a real range.
    m_progress->setRange(0, 0);
    m_status->setText(QStringLiteral("正在导出 %1 句…").arg(request.selection.sentences.size()));
    m_job.start(request, m_sources.takes);
    // This runs after start, so isRunning is already true and the controls lock.
    updateControls();
    return true;
}

// On success the bar is full, on failure it is empty. The controls unlock and focus moves to the
// button that now reads 关闭.
void ExportDialog::finished(const ExportOutcome &outcome)
{
    m_progress->setRange(0, 1);
    m_progress->setValue(outcome.ok ? 1 : 0);
    m_status->setText(endMessage(outcome, m_runningOut));
    updateControls();
    m_cancel->setFocus();
}

// Esc, the close button and the cancel button all end here. A running job is asked to cancel and
// the dialog stays open; only a reject after the job has stopped closes it.
void ExportDialog::reject()
{
    if (m_job.isRunning()) {
        m_job.cancel();
        m_status->setText(QStringLiteral("正在取消…"));
        return;
    }
    QDialog::reject();
}

} // namespace orvalen
