// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "boundaryeditor.h"

#include "evenrows.h"
#include "flagtext.h"
#include "waveformview.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUndoStack>
#include <QVBoxLayout>

namespace orvalen::ui {

using import::CourseEdit;
using import::LibrarySentence;

namespace {

// The units are hundredths of a second, the same as timeText uses, so 200 units is two seconds.
constexpr std::int64_t kPlayUnits = 200; // 2 s either side of the boundary

QString timeText(std::int64_t units)
{
    // For example, 12345 units gives 12345/6000 = 2 minutes, 12345/100 % 60 = 3 seconds and 12345
    // % 100 = 45 hundredths, written "2:03.45".
    return QStringLiteral("%1:%2.%3")
        .arg(units / 6000)
        .arg(units / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(units % 100, 2, 10, QLatin1Char('0'));
}

QList<QKeySequence> redoKeys()
{
    // The list starts with the platform's own redo keys. Ctrl+Y and Ctrl+Shift+Z are added only
    // when missing, so no key appears twice in the action or the tooltip.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
        if (!keys.contains(key))
            keys << key;
    return keys;
}

} // namespace

// One change of the sentences, kept as the whole list before and after: a
// course has at most a few thousand short rows, and restoring a copy cannot
// drift the way replaying an operation backwards can.
class EditCommand : public QUndoCommand {
public:
    // Each command keeps the full list before and after the change, plus the row selected at each
    // point. Undo and redo both go through restore, which rebuilds the course edit and the view
    // from that copy.
    EditCommand(BoundaryEditor *editor, const QString &text, std::vector<LibrarySentence> before, int rowBefore,
                std::vector<LibrarySentence> after, int rowAfter)
        : QUndoCommand(text), m_editor(editor), m_before(std::move(before)), m_after(std::move(after)),
          m_rowBefore(rowBefore), m_rowAfter(rowAfter)
    {}
    void undo() override { m_editor->restore(m_before, m_rowBefore); }
    void redo() override { m_editor->restore(m_after, m_rowAfter); }

private:
    BoundaryEditor *m_editor;
    std::vector<LibrarySentence> m_before;
    std::vector<LibrarySentence> m_after;
    int m_rowBefore;
    int m_rowAfter;
};

BoundaryEditor::BoundaryEditor(QWidget *parent)
    : QWidget(parent), m_undo(new QUndoStack(this)), m_list(new QListWidget(this)), m_wave(new WaveformView(this)),
      m_where(new QLabel(this)), m_english(new QLineEdit(this)), m_chinese(new QLineEdit(this))
{
    m_list->setAccessibleName(QStringLiteral("句子列表（有疑问的在前）"));
    // Flagged rows carry a Chinese reason: of one height with the others.
    setEvenRows(m_list);
    m_english->setAccessibleName(QStringLiteral("英文"));
    m_chinese->setAccessibleName(QStringLiteral("中文"));
    m_where->setAccessibleName(QStringLiteral("边界位置"));

    // The accessible name is the caption up to its "(", so "撤销(&U)" is read as "撤销". The action
    // keeps QAction's default window-wide context, so its keys work anywhere in the dialog. The
    // button and the action call the same slot.
    auto button = [this](const QString &text, const QList<QKeySequence> &keys, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setAccessibleName(text.section(u'(', 0, 0));
        QStringList tip;
        for (const QKeySequence &key : keys)
            tip << key.toString(QKeySequence::NativeText);
        b->setToolTip(tip.join(QStringLiteral(" / ")));
        auto *action = new QAction(this);
        action->setShortcuts(keys);
        addAction(action);
        connect(action, &QAction::triggered, this, slot);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(
        button(QStringLiteral("听前 2 秒(&B)"), {QKeySequence(Qt::CTRL | Qt::Key_Left)}, [this] { playBefore(); }));
    buttons->addWidget(
        button(QStringLiteral("听后 2 秒(&A)"), {QKeySequence(Qt::CTRL | Qt::Key_Right)}, [this] { playAfter(); }));
    buttons->addWidget(
        button(QStringLiteral("拆分(&S)"), {QKeySequence(Qt::CTRL | Qt::Key_K)}, [this] { splitCurrent(); }));
    buttons->addWidget(
        button(QStringLiteral("与下句合并(&M)"), {QKeySequence(Qt::CTRL | Qt::Key_J)}, [this] { mergeWithNext(); }));
    buttons->addWidget(
        button(QStringLiteral("撤销(&U)"), QKeySequence::keyBindings(QKeySequence::Undo), [this] { m_undo->undo(); }));
    // Both redo keys learners know, whichever the platform names.
    buttons->addWidget(button(QStringLiteral("重做(&R)"), redoKeys(), [this] { m_undo->redo(); }));

    auto *texts = new QFormLayout;
    texts->addRow(QStringLiteral("英文(&E)"), m_english);
    texts->addRow(QStringLiteral("中文(&C)"), m_chinese);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_where);
    layout->addWidget(m_wave, 1);
    layout->addLayout(buttons);
    layout->addLayout(texts);

    // The list is in review order, not sentence order, so each item's UserRole holds the index of
    // its sentence. refresh blocks the list's signals, so rebuilding the list does not come back
    // here.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int listRow) {
        if (listRow >= 0 && m_edit)
            selectRow(m_list->item(listRow)->data(Qt::UserRole).toInt());
    });
    connect(m_wave, &WaveformView::boundaryMoved, this, [this](std::int64_t to) { moveBoundary(to); });
    // editingFinished fires on Return and when focus leaves the field. setTexts ignores unchanged
    // text, so simply moving between the fields adds no undo step.
    auto commitTexts = [this] { setTexts(m_english->text(), m_chinese->text()); };
    connect(m_english, &QLineEdit::editingFinished, this, commitTexts);
    connect(m_chinese, &QLineEdit::editingFinished, this, commitTexts);
}

void BoundaryEditor::setCourse(std::vector<LibrarySentence> sentences, std::int64_t audioUnits,
                               std::vector<float> peaks)
{
    m_units = audioUnits;
    // The stored length is kept for restore, which has to rebuild the course edit with the same
    // audio length.
    m_edit.emplace(std::move(sentences), audioUnits);
    // Clearing the stack stops undo from reaching back into an earlier course and marks the new
    // one as clean.
    m_undo->clear();
    m_wave->setPeaks(std::move(peaks));
    const std::vector<int> order = m_edit->reviewOrder();
    // The first row in review order is selected; for an empty course the row is 0.
    m_row = order.empty() ? 0 : order.front();
    refresh();
}

std::vector<LibrarySentence> BoundaryEditor::sentences() const
{
    return m_edit ? m_edit->forStore() : std::vector<LibrarySentence>{};
}

std::int64_t BoundaryEditor::boundary() const
{
    // With no course or no sentences this gives 0, which nudge and the play requests then work
    // from.
    if (!m_edit || m_row >= m_edit->count())
        return 0;
    return m_edit->sentences()[size_t(m_row)].end;
}

void BoundaryEditor::selectRow(int row)
{
    // Choosing the row that is already current does nothing, so the view is not rebuilt
    // needlessly.
    if (!m_edit || row < 0 || row >= m_edit->count() || row == m_row)
        return;
    m_row = row;
    refresh();
}

bool BoundaryEditor::change(const QString &what, int selectAfter, const std::function<bool(CourseEdit &)> &operation)
{
    if (!m_edit)
        return false;
    // The operation works on a copy. If it returns false, m_edit and the undo stack are left
    // untouched.
    CourseEdit changed = *m_edit;
    if (!operation(changed))
        return false;
    // push() runs redo(), which puts the new list in place.
    m_undo->push(new EditCommand(this, what, m_edit->sentences(), m_row, changed.sentences(), selectAfter));
    return true;
}

void BoundaryEditor::restore(const std::vector<LibrarySentence> &sentences, int row)
{
    m_edit.emplace(sentences, m_units);
    // A row past the end is clamped. For example, row 7 of five sentences becomes 4, and an empty
    // list gives 0.
    m_row = std::clamp(row, 0, std::max(0, m_edit->count() - 1));
    refresh();
}

bool BoundaryEditor::moveBoundary(std::int64_t position)
{
    const int row = m_row;
    // The lambda captures by reference, which is sound because change calls it before returning.
    return change(QStringLiteral("移动边界"), row, [&](CourseEdit &e) { return e.moveBoundary(row, position); });
}

bool BoundaryEditor::nudge(std::int64_t units)
{
    // The move is relative to the current boundary, and CourseEdit::moveBoundary decides whether
    // the new position is accepted.
    return moveBoundary(boundary() + units);
}

bool BoundaryEditor::splitCurrent()
{
    if (!m_edit || m_row >= m_edit->count())
        return false;
    const LibrarySentence &s = m_edit->sentences()[size_t(m_row)];
    // The split falls at the integer midpoint. For example, start 100 and end 351 give 100 + 251/2
    // = 225.
    const std::int64_t middle = s.start + (s.end - s.start) / 2;
    const int row = m_row;
    return change(QStringLiteral("拆分"), row, [&](CourseEdit &e) { return e.split(row, middle); });
}

bool BoundaryEditor::mergeWithNext()
{
    const int row = m_row;
    // Whether the current row can be merged with the next is left to CourseEdit; if it refuses,
    // nothing is pushed.
    return change(QStringLiteral("合并"), row, [&](CourseEdit &e) { return e.merge(row); });
}

bool BoundaryEditor::setTexts(const QString &english, const QString &chinese)
{
    if (!m_edit || m_row >= m_edit->count())
        return false;
    const LibrarySentence &s = m_edit->sentences()[size_t(m_row)];
    // The comparison uses trimmed text, so adding only spaces is not counted as a change. The
    // untrimmed text is what gets passed on.
    if (s.english == english.trimmed() && s.chinese == chinese.trimmed())
        return false;
    const int row = m_row;
    return change(QStringLiteral("修改文字"), row, [&](CourseEdit &e) { return e.setTexts(row, english, chinese); });
}

void BoundaryEditor::playBefore()
{
    const std::int64_t b = boundary();
    // The start is held at 0. For example, a boundary at 150 plays 0 to 150.
    Q_EMIT playRequested(std::max<std::int64_t>(0, b - kPlayUnits), b);
}

void BoundaryEditor::playAfter()
{
    const std::int64_t b = boundary();
    // The end is held at the audio's length, so the request never runs past the recording.
    Q_EMIT playRequested(b, std::min(m_units, b + kPlayUnits));
}

void BoundaryEditor::refresh()
{
    // Signals stay blocked while the list is rebuilt. Otherwise clear() and setCurrentRow would
    // fire currentRowChanged and call selectRow in the middle of the refresh.
    const QSignalBlocker blockList(m_list);
    m_list->clear();
    if (!m_edit)
        return;
    int listRow = 0;
    for (int row : m_edit->reviewOrder()) {
        const LibrarySentence &s = m_edit->sentences()[size_t(row)];
        // Each item reads like "3  0:05.20–0:07.80  Hello": the sentence number counted from 1,
        // its start and end, and its English text.
        QString text = QStringLiteral("%1  %2–%3  %4").arg(row + 1).arg(timeText(s.start), timeText(s.end), s.english);
        if (!s.flag.isEmpty())
            text = QStringLiteral("⚑ ") + text + QStringLiteral("  （%1）").arg(flagTextForLearner(s.flag));
        auto *item = new QListWidgetItem(text, m_list);
        item->setData(Qt::UserRole, row);
        if (row == m_row)
            listRow = m_list->count() - 1;
    }
    // If the current sentence is not in the review order, the first item is selected.
    m_list->setCurrentRow(listRow);
    // With no sentences the fields keep their old text. The waveform boundary is still reset, to
    // 0.
    if (m_row < m_edit->count()) {
        const LibrarySentence &s = m_edit->sentences()[size_t(m_row)];
        m_where->setText(QStringLiteral("第 %1 句的结尾：%2").arg(m_row + 1).arg(timeText(s.end)));
        m_english->setText(s.english);
        m_chinese->setText(s.chinese);
    }
    m_wave->setBoundary(boundary());
}

} // namespace orvalen::ui
