// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/dictationpanel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>

namespace orvalen {

DictationPanel::DictationPanel(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("听写"));
    auto *layout = new QVBoxLayout(this);
    auto *prompt = new QLabel(QStringLiteral("听写：输入听到的句子，按回车检查。"), this);
    m_answer = new QLineEdit(this);
    m_answer->setObjectName(QStringLiteral("dictationAnswer"));
    m_answer->setAccessibleName(QStringLiteral("听写答案"));
    // Ties the prompt to the answer field.
    prompt->setBuddy(m_answer);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("dictationResult"));
    m_result->setAccessibleName(QStringLiteral("听写结果"));
    // renderResult produces HTML spans, so the label must read rich text.
    m_result->setTextFormat(Qt::RichText);
    m_result->setWordWrap(true);
    m_hint = new QLabel(this);
    m_hint->setAccessibleName(QStringLiteral("提示"));
    auto *buttons = new QHBoxLayout;
    m_check = new QPushButton(QStringLiteral("检查(&C)"), this);
    m_check->setAccessibleName(QStringLiteral("检查"));
    m_hintButton = new QPushButton(QStringLiteral("提示 (Ctrl+H)"), this);
    m_hintButton->setAccessibleName(QStringLiteral("提示下一个词的首字母"));
    m_done = new QPushButton(QStringLiteral("继续(&N)"), this);
    m_done->setAccessibleName(QStringLiteral("继续"));
    buttons->addWidget(m_check);
    buttons->addWidget(m_hintButton);
    buttons->addWidget(m_done);
    buttons->addStretch();
    layout->addWidget(prompt);
    layout->addWidget(m_answer);
    layout->addLayout(buttons);
    layout->addWidget(m_hint);
    layout->addWidget(m_result);

    // Ctrl+H works only while focus is inside the panel, so it does not fire elsewhere in the
    // window.
    auto *hintKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    hintKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(hintKey, &QShortcut::activated, this, &DictationPanel::hint);
    connect(m_hintButton, &QPushButton::clicked, this, &DictationPanel::hint);
    connect(m_check, &QPushButton::clicked, this, &DictationPanel::check);
    connect(m_done, &QPushButton::clicked, this, &DictationPanel::finish);
    // In the field, the first Enter checks the answer and a second Enter, with no edit between,
    // finishes.
    connect(m_answer, &QLineEdit::returnPressed, this, [this] {
        if (m_checked)
            finish();
        else
            check();
    });
    // Any edit by the learner after a check clears the flag, so the next Enter checks again rather
    // than finishing with an old score. textEdited does not fire for clear() or setText.
    connect(m_answer, &QLineEdit::textEdited, this, [this] { m_checked = false; });
    m_answer->installEventFilter(this);
}

bool DictationPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Enter checks and Esc gives up while the learner types: the window's
    // own keys for them (replay, stop) must not take them first.
    if (watched == m_answer && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // Accepting ShortcutOverride sends the key to the field as a key press instead of to a
            // window shortcut. Return then reaches returnPressed.
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DictationPanel::begin(const QString &sentence)
{
    m_sentence = sentence;
    // Clears everything from the previous sentence, then shows the panel and focuses the field so
    // typing can start at once.
    m_answer->clear();
    m_result->clear();
    m_hint->clear();
    m_score = 0;
    m_checked = false;
    show();
    m_answer->setFocus();
}

QString DictationPanel::resultText() const
{
    // The result is rich text, markup included.
    return m_result->text();
}

QString DictationPanel::renderResult(const DictationResult &result, const QPalette &palette)
{
    // Colours come from palette roles rather than fixed values, so they follow the theme.
    const QString right = palette.color(QPalette::Link).name();
    const QString wrongBack = palette.color(QPalette::Highlight).name();
    const QString wrongText = palette.color(QPalette::HighlightedText).name();
    const QString missing = palette.color(QPalette::PlaceholderText).name();
    QStringList parts;
    for (const DictationWord &w : result.words) {
        // Escaping keeps a typed < or & from turning into markup.
        const QString text = w.text.toHtmlEscaped();
        switch (w.verdict) {
        case DictationWord::Verdict::Right:
            parts << QStringLiteral("<span style=\"color:%1\">%2</span>").arg(right, text);
            break;
        case DictationWord::Verdict::Wrong:
            // A wrong word shows the expected word highlighted, followed by the typed word struck
            // out.
            parts << QStringLiteral("<span style=\"background:%1;color:%2\">%3</span> <s>%4</s>")
                         .arg(wrongBack, wrongText, text, w.typed.toHtmlEscaped());
            break;
        case DictationWord::Verdict::Missing:
            // A missing word shows underlined in brackets; an extra word shows struck out, both in
            // the placeholder colour.
            parts << QStringLiteral("<u style=\"color:%1\">[%2]</u>").arg(missing, text);
            break;
        case DictationWord::Verdict::Extra:
            parts << QStringLiteral("<s style=\"color:%1\">%2</s>").arg(missing, text);
            break;
        }
    }
    QString tally = QStringLiteral("%1/%2 个词正确").arg(result.right).arg(result.total);
    if (result.extra > 0)
        tally += QStringLiteral("，多写了 %1 个词").arg(result.extra);
    // The words come first, then a score line. For example, score 80 with 4 of 5 right and 1 extra
    // reads as the score followed by "4/5 个词正确，多写了 1 个词" in parentheses.
    return parts.join(u' ') + QStringLiteral("<br>得分：%1（%2）").arg(result.score).arg(tally);
}

void DictationPanel::check()
{
    const DictationResult r = checkDictation(m_sentence, m_answer->text());
    m_score = r.score;
    m_checked = true;
    m_result->setText(renderResult(r, palette()));
    // The accessible description is the same text with tags stripped by the regex, so a screen
    // reader does not read markup.
    m_result->setAccessibleDescription(m_result->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
    // Emitted on every check, including the one finish runs for an answer not yet checked.
    Q_EMIT answerChecked(m_score);
}

void DictationPanel::hint()
{
    const QString letter = dictationHint(m_sentence, m_answer->text());
    // dictationHint's empty result is shown as the all-right message.
    m_hint->setText(letter.isEmpty() ? QStringLiteral("全部正确。")
                                     : QStringLiteral("下一个词以“%1”开头。").arg(letter));
}

void DictationPanel::finish()
{
    // Finishing without a check still scores the answer, so finished always carries a computed
    // score.
    if (!m_checked)
        check();
    hide();
    Q_EMIT finished(m_score);
}

void DictationPanel::cancel()
{
    hide();
    Q_EMIT cancelled();
}

void DictationPanel::keyPressEvent(QKeyEvent *event)
{
    // Esc anywhere in the panel gives up, when a child passes the key on.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvalen
