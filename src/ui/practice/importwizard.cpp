// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "importwizard.h"

#include "boundaryeditor.h"
#include "flagtext.h"

#include "app/dialogs.h"
#include "import/importworker.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvalen::ui {

using import::ImportItem;
using import::ImportOutcome;

namespace {

// A page whose Next waits for a condition of the wizard.
class WaitingPage : public QWizardPage {
public:
    // The page holds a predicate over the wizard's state, and QWizard enables Next or Commit by
    // calling isComplete. The wizard does not poll, so changed() must be called whenever that
    // state moves.
    explicit WaitingPage(std::function<bool()> complete) : m_complete(std::move(complete)) {}
    bool isComplete() const override { return m_complete(); }
    // Emitting completeChanged makes QWizard call isComplete again and refresh its buttons.
    void changed() { Q_EMIT completeChanged(); }

private:
    std::function<bool()> m_complete;
};

constexpr int kResultColumns = 6;
// Columns before the English one (times, confidence and reason) size to their content. The reason
// column is kEnglishColumn - 1.
constexpr int kEnglishColumn = 4;
// Flagged rows stand out by colour and by the mark before their reason.
const QColor kFlaggedBackground(255, 241, 204);

QString msText(std::int64_t units)
{
    // The units are hundredths of a second, shown as seconds with two decimals, so 12345 gives
    // "123.45".
    return QString::number(double(units) / 100.0, 'f', 2);
}

// Where a cut-off recording ends, for the learner.
QString cutOffText(const import::AudioCutOff &cutOff)
{
    return QStringLiteral("录音在 %1 处就断了，文件头写的长度是 %2：文件不完整，可能没下载完或没复制完。")
        .arg(import::clockText(cutOff.soundEnds), import::clockText(cutOff.headerLength));
}

// Why a path given for a file is no file; empty when it is one.
QString notAFile(const QString &path, const QString &what)
{
    // A folder gets its own message. Anything else that is not a file, including an empty path, is
    // reported as not found.
    const QFileInfo info(path);
    if (info.isFile())
        return {};
    if (info.isDir())
        return QStringLiteral("这是一个文件夹，不是%1：%2").arg(what, path);
    return QStringLiteral("找不到%1：%2").arg(what, path);
}

} // namespace

// The worker is created in the initializer list because makeProgressPage connects the cancel
// button to it. Pages get fixed ids so initializePage and cleanupPage can switch on them.
ImportWizard::ImportWizard(Dialogs &dialogs, QWidget *parent)
    : QWizard(parent), m_dialogs(dialogs), m_worker(new import::ImportWorker(this))
{
    setWindowTitle(QStringLiteral("导入自己的材料"));
    setAccessibleName(windowTitle());
    // Room for the table of what was found and the editor's waveform.
    resize(860, 600);
    setPage(FilesPage, makeFilesPage());
    setPage(ProgressPage, makeProgressPage());
    setPage(ResultPage, makeResultPage());
    setPage(EditorPage, makeEditorPage());
    // This is connected after the pages are built, since m_progress only exists once
    // makeProgressPage has run.
    connect(m_worker, &import::ImportWorker::progressChanged, m_progress, &QProgressBar::setValue);
    connect(m_worker, &import::ImportWorker::finished, this, &ImportWizard::importFinished);
}

ImportWizard::~ImportWizard() = default;

QWizardPage *ImportWizard::makeFilesPage()
{
    // Next needs a non-blank audio path and a non-blank name; the text file is optional.
    auto *page =
        new WaitingPage([this] { return !m_audio->text().trimmed().isEmpty() && !m_name->text().trimmed().isEmpty(); });
    page->setTitle(QStringLiteral("选择录音和文本"));
    page->setSubTitle(
        QStringLiteral("文本可以是每行一句（中文译文放在 Tab 后）、段落、SRT、VTT 或 LRC；不选文本就按停顿分句。"));
    m_audio = new QLineEdit;
    m_text = new QLineEdit;
    m_name = new QLineEdit;
    m_audio->setAccessibleName(QStringLiteral("录音文件"));
    m_text->setAccessibleName(QStringLiteral("文本文件"));
    m_name->setAccessibleName(QStringLiteral("课程名称"));
    // Builds a row holding the field and a browse button. A chosen file replaces the field's text;
    // a cancelled dialog leaves it as it was.
    auto browse = [this](QLineEdit *field, const QString &title, const QString &filter) {
        auto *row = new QHBoxLayout;
        auto *button = new QPushButton(QStringLiteral("浏览…"));
        button->setAccessibleName(title);
        row->addWidget(field, 1);
        row->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, field, title, filter] {
            if (const auto path = m_dialogs.openFile(title, filter))
                field->setText(*path);
        });
        return row;
    };
    // Keeping the audio in place is the default. Both buttons share the page as parent, so they
    // exclude each other, and m_copy alone records which was chosen.
    auto *keep = new QRadioButton(QStringLiteral("录音留在原处(&K)"));
    m_copy = new QRadioButton(QStringLiteral("把录音复制到学习资料夹(&O)"));
    keep->setChecked(true);
    auto *form = new QFormLayout(page);
    // The label's key goes to the path box, not to the row around it.
    const auto labelFor = [](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text);
        label->setBuddy(buddy);
        return label;
    };
    form->addRow(labelFor(QStringLiteral("录音(&A)"), m_audio),
                 browse(m_audio, QStringLiteral("选择录音"),
                        QStringLiteral("录音|*.mp3;*.wav;*.m4a;*.ogg;*.flac;*.aac;*.wma|所有文件|*")));
    form->addRow(labelFor(QStringLiteral("文本(&T)"), m_text),
                 browse(m_text, QStringLiteral("选择文本"), QStringLiteral("文本|*.txt;*.srt;*.vtt;*.lrc|所有文件|*")));
    form->addRow(QStringLiteral("名称(&N)"), m_name);
    form->addRow(keep);
    form->addRow(m_copy);
    connect(m_audio, &QLineEdit::textChanged, page, &WaitingPage::changed);
    connect(m_name, &QLineEdit::textChanged, page, &WaitingPage::changed);
    // The name is filled only while the name box is empty. The first audio path, such as
    // "/music/lesson 3.mp3", gives "lesson 3", and later audio changes leave it.
    connect(m_audio, &QLineEdit::textChanged, this, [this](const QString &path) {
        if (m_name->text().isEmpty())
            m_name->setText(QFileInfo(path).completeBaseName());
    });
    return page;
}

QWizardPage *ImportWizard::makeProgressPage()
{
    // Next appears only after the import has finished without error. As a commit page, it cannot
    // be returned to with Back once left.
    auto *page = new WaitingPage([this] { return m_finished && m_outcome.ok(); });
    page->setTitle(QStringLiteral("正在找句子"));
    page->setCommitPage(true);
    m_progress = new QProgressBar;
    m_progress->setRange(0, 100);
    m_progress->setAccessibleName(QStringLiteral("导入进度"));
    m_status = new QLabel;
    m_status->setWordWrap(true);
    m_status->setAccessibleName(QStringLiteral("导入状态"));
    m_cancel = new QPushButton(QStringLiteral("取消导入(&X)"));
    m_cancel->setAccessibleName(QStringLiteral("取消导入"));
    connect(m_cancel, &QPushButton::clicked, m_worker, &import::ImportWorker::cancel);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(m_cancel, 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

QWizardPage *ImportWizard::makeResultPage()
{
    auto *page = new QWizardPage;
    page->setTitle(QStringLiteral("找到的句子"));
    page->setSubTitle(QStringLiteral("标了原因的句子请在下一步看一眼。"));
    m_table = new QTableWidget(0, kResultColumns);
    m_table->setHorizontalHeaderLabels({QStringLiteral("开始（秒）"), QStringLiteral("结束（秒）"),
                                        QStringLiteral("把握"), QStringLiteral("说明"), QStringLiteral("英文"),
                                        QStringLiteral("中文")});
    // The times, the confidence and the reason as wide as their texts; the
    // two texts share the rest.
    QHeaderView *header = m_table->horizontalHeader();
    for (int column = 0; column < kResultColumns; ++column)
        header->setSectionResizeMode(column,
                                     column < kEnglishColumn ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAccessibleName(QStringLiteral("找到的句子"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_table);
    return page;
}

QWizardPage *ImportWizard::makeEditorPage()
{
    auto *page = new QWizardPage;
    page->setTitle(QStringLiteral("调整边界"));
    page->setSubTitle(QStringLiteral("没有文本的录音段（如片头音乐）不会加入课程；要保留，就给它填上英文。"));
    m_editor = new BoundaryEditor;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_editor);
    return page;
}

void ImportWizard::setFiles(const QString &audio, const QString &text, const QString &name)
{
    m_audio->setText(audio);
    m_text->setText(text);
    m_name->setText(name);
}

void ImportWizard::initializePage(int id)
{
    // Entering this page starts a new import. Any copy staged by an earlier run is deleted and the
    // outcome reset first. The copy folder is passed only when copying is chosen; otherwise an
    // empty string is passed.
    if (id == ProgressPage) {
        dropStagedCopy();
        m_finished = false;
        m_outcome = {};
        m_progress->setValue(0);
        m_status->setText(QStringLiteral("正在解码和分析录音，可以随时取消。"));
        m_cancel->setEnabled(true);
        m_worker->start(
            {m_audio->text().trimmed(), m_text->text().trimmed(), m_copy->isChecked() ? m_copyFolder : QString()});
    } else if (id == ResultPage) {
        fillResultTable();
    } else if (id == EditorPage) {
        // The editor starts from the sentences found, the audio length in units, and its peaks.
        m_editor->setCourse(import::librarySentencesOf(m_outcome.items), m_outcome.audioUnits, m_outcome.peaks);
    }
    QWizard::initializePage(id);
}

void ImportWizard::cleanupPage(int id)
{
    // Back from the progress page stops the import.
    if (id == ProgressPage)
        m_worker->cancel();
    QWizard::cleanupPage(id);
}

bool ImportWizard::validateCurrentPage()
{
    // The files are checked only when leaving the first page. The text path is checked only when
    // one is given, and an audio problem is the one shown if both fail.
    if (currentId() == FilesPage) {
        QString problem = notAFile(m_audio->text().trimmed(), QStringLiteral("录音文件"));
        if (problem.isEmpty() && !m_text->text().trimmed().isEmpty())
            problem = notAFile(m_text->text().trimmed(), QStringLiteral("文本文件"));
        if (!problem.isEmpty()) {
            m_dialogs.message(problem, windowTitle(), MsgButtons::Ok, MsgIcon::Exclamation);
            return false;
        }
    }
    return QWizard::validateCurrentPage();
}

// Stores the outcome and picks one status: cancelled, a cut-off file with no speech before the
// cut, any other error with its reasons in Chinese, or a summary. The progress page is then told
// to re-check, which enables Next only for a successful outcome.
void ImportWizard::importFinished(const ImportOutcome &outcome)
{
    m_outcome = outcome;
    m_finished = true;
    m_cancel->setEnabled(false);
    if (outcome.cancelled)
        m_status->setText(QStringLiteral("已取消，什么也没有加入。"));
    else if (!outcome.error.isEmpty() && outcome.cutOff
             && outcome.error.startsWith(import::cutOffMessage(m_audio->text().trimmed(), outcome.cutOff)))
        m_status->setText(QStringLiteral("无法导入：%1 %2断之前没有说话声。")
                              .arg(m_audio->text().trimmed(), cutOffText(outcome.cutOff)));
    else if (!outcome.error.isEmpty())
        m_status->setText(QStringLiteral("无法导入：%1").arg(systemReasonsForLearner(outcome.error))
                          + (outcome.cutOff ? QStringLiteral(" 注意：") + cutOffText(outcome.cutOff) : QString()));
    else {
        // Flagged items are counted for the summary, so 40 items with 3 flagged reads "找到 40 句，其中
        // 3 句需要看一眼。".
        int flagged = 0;
        for (const ImportItem &item : outcome.items)
            flagged += item.flagged() ? 1 : 0;
        QString text = QStringLiteral("找到 %1 句，其中 %2 句需要看一眼。").arg(outcome.items.size()).arg(flagged);
        if (!outcome.encoding.isEmpty())
            text += QStringLiteral("文本编码：%1（%2）。").arg(outcome.encoding, outcome.textFormatForLearner);
        if (outcome.cutOff)
            text += QStringLiteral("注意：") + cutOffText(outcome.cutOff) + QStringLiteral("断处之后的句子找不到。");
        m_status->setText(text);
        // The bar is set to full only here. After an error or a cancel, it stays where the worker
        // left it.
        m_progress->setValue(100);
    }
    // Without this call, Next would keep the state it had when the page opened, because
    // completeness changed only now.
    if (auto *page = dynamic_cast<WaitingPage *>(this->page(ProgressPage)))
        page->changed();
}

void ImportWizard::fillResultTable()
{
    // The table is rebuilt each time the result page opens, with one row per item and every cell
    // replaced.
    m_table->setRowCount(int(m_outcome.items.size()));
    for (int row = 0; row < int(m_outcome.items.size()); ++row) {
        const ImportItem &item = m_outcome.items[size_t(row)];
        // The reason is the flag's stored text turned into Chinese, the same text shown in the
        // cell and its tooltip.
        const QString reason = item.flagged() ? flagTextForLearner(import::flagReason(item.flag)) : QString();
        const QStringList cells{msText(item.start),
                                msText(item.end),
                                QString::number(item.confidence, 'f', 2),
                                item.flagged() ? QStringLiteral("⚑ ") + reason : QStringLiteral("✓"),
                                item.english,
                                item.chinese};
        for (int column = 0; column < cells.size(); ++column) {
            auto *cell = new QTableWidgetItem(cells[column]);
            if (item.flagged()) {
                // Black text keeps flagged rows readable on the light background under a dark
                // palette.
                cell->setBackground(kFlaggedBackground);
                cell->setForeground(QColor(Qt::black));
                cell->setToolTip(reason);
            }
            // A screen reader says whether the row wants a look, not the mark.
            if (column == kEnglishColumn - 1)
                cell->setData(Qt::AccessibleTextRole,
                              item.flagged() ? QStringLiteral("需要看一眼：") + reason : QStringLiteral("没问题"));
            m_table->setItem(row, column, cell);
        }
    }
}

import::NewCourse ImportWizard::course() const {return {m_name->text().trimmed(), m_audio->text().trimmed(),
                                                        m_copy->isChecked(), m_editor->sentences(),
                                                        m_copy->isChecked() ? m_outcome.stagedCopy : QString()};
} // namespace orvalen::ui

// Deletes the file of a copy staged by an import and forgets its path. It runs before each new
// import and when the wizard closes.
void ImportWizard::dropStagedCopy()
{
    if (!m_outcome.stagedCopy.isEmpty())
        QFile::remove(m_outcome.stagedCopy);
    m_outcome.stagedCopy.clear();
}

// Every close, whether Finish, Cancel or Esc, stops the worker first. After a successful import is
// accepted, the course is emitted and the staged path cleared, so the file stays for the host. On
// any other close, dropStagedCopy deletes it.
void ImportWizard::done(int result)
{
    m_worker->cancel();
    // The host's from here on: it adds the course or removes the copy.
    if (result == QDialog::Accepted && m_finished && m_outcome.ok()) {
        Q_EMIT courseAccepted(course());
        m_outcome.stagedCopy.clear();
    }
    dropStagedCopy();
    QWizard::done(result);
}

} // namespace orvalen::ui
