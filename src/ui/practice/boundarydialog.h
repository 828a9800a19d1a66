// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "import/librarystore.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QDialogButtonBox;
class QLabel;

namespace orvalen {
class Dialogs;
}

namespace orvalen::ui {

class BoundaryEditor;

// The boundary editor over a course already in the library: its stored
// sentences at once, the waveform once the host has read the audio
// (setAudio). Save hands the mended sentences back through accept(); closing
// with changes asks first.
class BoundaryDialog : public QDialog {
    Q_OBJECT

public:
    BoundaryDialog(Dialogs &dialogs, const QString &courseName, std::vector<import::LibrarySentence> sentences,
                   QWidget *parent = nullptr);

    BoundaryEditor *editor() const { return m_editor; }
    // The course's audio: its length and the loudest sample of each unit.
    void setAudio(std::int64_t units, std::vector<float> peaks);
    // The audio could not be read: nothing can be mended.
    void audioFailed(const QString &why);

    void reject() override;

private:
    Dialogs &m_dialogs;
    std::vector<import::LibrarySentence> m_sentences;
    BoundaryEditor *m_editor;
    QLabel *m_status;
    QDialogButtonBox *m_buttons;
};

} // namespace orvalen::ui
