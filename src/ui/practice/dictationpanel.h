// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/dictation.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvalen {

// Where the learner types a dictated sentence. Enter checks the answer (and,
// once checked, goes on); the hint key shows the next word's first letter;
// Esc gives up. Right, wrong and missing words are told apart with the
// palette's own colours, so they read in light and dark alike.
class DictationPanel : public QWidget {
    Q_OBJECT
public:
    explicit DictationPanel(QWidget *parent = nullptr);

    void begin(const QString &sentence);
    QLineEdit *answerEdit() const { return m_answer; }
    QString resultText() const;
    int score() const { return m_score; }
    bool checked() const { return m_checked; }

    void check();
    void hint();
    void finish();
    void cancel();

    // The result as rich text with the palette's colours.
    static QString renderResult(const DictationResult &result, const QPalette &palette);

Q_SIGNALS:
    // Each check of an answer, with its score.
    void answerChecked(int score);
    void finished(int score);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_sentence;
    QLineEdit *m_answer = nullptr;
    QLabel *m_result = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_hintButton = nullptr;
    QPushButton *m_done = nullptr;
    int m_score = 0;
    bool m_checked = false;
};

} // namespace orvalen
