// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "export/exportchoice.h"
#include "export/exportjob.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace orvalen {

// 导出: what to export (the material on show, rows of it, the notebook, the
// search result, today's reviewed sentences), as what, with or without the
// learner's takes, and where. The export runs on an ExportJob with a
// progress bar and 取消; the dialog only gathers the choice and shows how it
// goes.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    struct Sources {
        QVector<PracticeMaterial> materials;
        int current = 0;
        QString searchText;
        QList<SentenceKey> reviewedToday;
        // Where the learner's takes are listed; nothing without a learner
        // database (the dialog then offers no takes).
        std::optional<exporting::ExportJob::TakesSource> takes;
    };

    explicit ExportDialog(Sources sources, QWidget *parent = nullptr);

    // For tests and the keyboard: the controls by what they hold.
    void setScope(exporting::ExportScope scope);
    void setFormat(exporting::ExportFormat format);
    void setOutput(const QString &path);
    void setWithTakes(bool withTakes);
    // Starts the export with what is chosen; false with the reason shown.
    bool startExport();
    QString statusText() const;
    bool isExporting() const { return m_job.isRunning(); }
    exporting::ExportJob &job() { return m_job; }
    // Esc and 取消: cancels a running export first, closes only after.
    void reject() override;

private:
    exporting::ExportChoice choice() const;
    exporting::ExportFormat format() const;
    void updateControls();
    void browse();
    void finished(const exporting::ExportOutcome &outcome);

    Sources m_sources;
    exporting::ExportJob m_job;
    QString m_runningOut;
    QComboBox *m_scope = nullptr;
    QSpinBox *m_first = nullptr;
    QSpinBox *m_last = nullptr;
    QComboBox *m_format = nullptr;
    QCheckBox *m_withTakes = nullptr;
    QLineEdit *m_output = nullptr;
    QPushButton *m_browse = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace orvalen
