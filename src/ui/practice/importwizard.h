// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "import/importjob.h"
#include "import/librarystore.h"

#include <QWizard>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace orvalen {
class Dialogs;
}

namespace orvalen::import {
class ImportWorker;
}

namespace orvalen::ui {

class BoundaryEditor;

// The learner's own material in four steps: the files (and whether the
// audio is copied into the library or kept where it is), the import with
// its progress bar and Cancel, the table of what was found, and the
// boundary editor. On Finish it hands the course to its host through
// courseAccepted(); the host stores it (LibraryStore::addCourse) and plays
// the editor's playRequested() ranges through its player.
class ImportWizard : public QWizard {
    Q_OBJECT

public:
    enum PageId { FilesPage, ProgressPage, ResultPage, EditorPage };

    ImportWizard(Dialogs &dialogs, QWidget *parent = nullptr);
    ~ImportWizard() override;

    BoundaryEditor *editor() const { return m_editor; }
    // The course as it stands (files, name, the editor's sentences).
    import::NewCourse course() const;

    // For the host and tests: fills the files page.
    void setFiles(const QString &audio, const QString &text, const QString &name);
    // The library's audio folder, where the import copies the audio when the
    // learner chooses to keep a copy; without it the host copies.
    void setCopyFolder(const QString &folder) { m_copyFolder = folder; }

Q_SIGNALS:
    void courseAccepted(const orvalen::import::NewCourse &course);

protected:
    void initializePage(int id) override;
    void cleanupPage(int id) override;
    bool validateCurrentPage() override;
    void done(int result) override;

private:
    QWizardPage *makeFilesPage();
    QWizardPage *makeProgressPage();
    QWizardPage *makeResultPage();
    QWizardPage *makeEditorPage();
    void importFinished(const import::ImportOutcome &outcome);
    void fillResultTable();
    void dropStagedCopy();

    Dialogs &m_dialogs;
    import::ImportWorker *m_worker;
    import::ImportOutcome m_outcome;
    bool m_finished = false;
    QString m_copyFolder;

    QLineEdit *m_audio = nullptr;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_name = nullptr;
    QRadioButton *m_copy = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_cancel = nullptr;
    QTableWidget *m_table = nullptr;
    BoundaryEditor *m_editor = nullptr;
};

} // namespace orvalen::ui
