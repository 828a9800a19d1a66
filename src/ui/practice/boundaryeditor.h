// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "import/courseedit.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QUndoStack;
class QLabel;

namespace orvalen::ui {

class WaveformView;

// Mends an imported course's sentences: the list shows the flagged ones
// first; the waveform shows the boundary at the end of the chosen sentence,
// which the learner drags or nudges (10 ms a key press); the 2 s before and
// after it are played through playRequested(), which the host connects to
// its player; split, merge and text edits go through an undo stack.
class BoundaryEditor : public QWidget {
    Q_OBJECT

public:
    explicit BoundaryEditor(QWidget *parent = nullptr);

    void setCourse(std::vector<import::LibrarySentence> sentences, std::int64_t audioUnits, std::vector<float> peaks);
    // The mended sentences, numbered from 1 (for LibraryStore::replaceSentences).
    std::vector<import::LibrarySentence> sentences() const;

    QUndoStack *undoStack() const { return m_undo; }
    int currentRow() const { return m_row; }
    void selectRow(int row);

    // The editor's operations, each one undoable; false when refused.
    bool moveBoundary(std::int64_t position);
    bool nudge(std::int64_t units);
    bool splitCurrent();
    bool mergeWithNext();
    bool setTexts(const QString &english, const QString &chinese);
    void playBefore();
    void playAfter();

Q_SIGNALS:
    // Positions in position units of the course's audio.
    void playRequested(std::int64_t from, std::int64_t to);

private:
    friend class EditCommand;
    bool change(const QString &what, int selectAfter, const std::function<bool(import::CourseEdit &)> &operation);
    void restore(const std::vector<import::LibrarySentence> &sentences, int row);
    void refresh();
    std::int64_t boundary() const;

    std::optional<import::CourseEdit> m_edit;
    std::int64_t m_units = 0;
    int m_row = 0;
    QUndoStack *m_undo;
    QListWidget *m_list;
    WaveformView *m_wave;
    QLabel *m_where;
    QLineEdit *m_english;
    QLineEdit *m_chinese;
};

} // namespace orvalen::ui
