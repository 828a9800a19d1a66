// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "boundarydialog.h"

#include "boundaryeditor.h"

#include "app/dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace orvalen::ui {

// The sentences are held until setAudio hands them to the editor. Until then the editor and Save
// stay disabled, so nothing can be changed before the waveform is there.
BoundaryDialog::BoundaryDialog(Dialogs &dialogs, const QString &courseName,
                               std::vector<import::LibrarySentence> sentences, QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs), m_sentences(std::move(sentences)), m_editor(new BoundaryEditor(this)),
      m_status(new QLabel(QStringLiteral("正在读取录音…"), this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("调整边界：%1").arg(courseName));
    setAccessibleName(windowTitle());
    resize(860, 600);
    m_status->setAccessibleName(QStringLiteral("读取状态"));
    m_status->setWordWrap(true);
    m_buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("保存(&S)"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    m_buttons->button(QDialogButtonBox::Save)->setEnabled(false);
    m_editor->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_buttons);
    // Save leads to accept(). The caller then reads the mended list from editor()->sentences().
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &BoundaryDialog::reject);
}

void BoundaryDialog::setAudio(std::int64_t units, std::vector<float> peaks)
{
    m_editor->setCourse(m_sentences, units, std::move(peaks));
    m_editor->setEnabled(true);
    m_status->hide();
    m_buttons->button(QDialogButtonBox::Save)->setEnabled(true);
    m_editor->setFocus();
}

// After a failure the editor and Save stay disabled and the status label stays visible with the
// reason, so Cancel is the only way out.
void BoundaryDialog::audioFailed(const QString &why)
{
    m_status->setText(QStringLiteral("无法读取录音，不能调整边界：%1").arg(why));
}

// QDialog calls reject() for Escape and for closing the window as well as for Cancel, so all three
// ask first. The stack is clean right after setCourse clears it, and again after undoing back to
// that point, so in those cases the dialog closes without asking.
void BoundaryDialog::reject()
{
    if (!m_editor->undoStack()->isClean()
        && m_dialogs.message(QStringLiteral("放弃对边界的修改吗？"), windowTitle(), MsgButtons::YesNo,
                             MsgIcon::Question)
               != MsgAnswer::Yes)
        return;
    QDialog::reject();
}

} // namespace orvalen::ui
