// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "takes/takeports.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace orvalen {

class ComparisonView;
class Dialogs;
class TakeSession;

// Beside the sentence in the practice window, the view of a take session:
// the sentence's takes (date, length, star; Delete and a menu of their
// own), the buttons, the microphone chooser, the level meter while a take
// records, and the comparison with the model. What the buttons do is the
// session's; the panel asks the learner before a take is deleted, through
// `dialogs` under `title`.
class ShadowingPanel : public QWidget, private TakeSessionView {
    Q_OBJECT
public:
    ShadowingPanel(TakeSession &session, Dialogs &dialogs, QString title, QWidget *parent = nullptr);
    ~ShadowingPanel() override;

    TakeSession &session() const { return m_session; }
    QComboBox *microphoneChooser() const { return m_microphone; }
    QTreeWidget *takeList() const { return m_list; }
    ComparisonView *comparisonView() const { return m_view; }
    QString message() const;

public Q_SLOTS:
    void deleteSelectedTake(); // asks first
    void openTakesFolder();

private:
    // TakeSessionView
    void showTakes(const QList<TakeInfo> &takes, std::int64_t selected, bool hasAudio) override;
    void showMessage(const QString &text) override;
    void showRecording(bool recording, bool whileListening) override;
    void showLevel(double rmsDb, bool clipping, bool tooQuiet) override;
    void showMicrophones(const QList<MicrophoneEntry> &entries, const QString &chosen) override;
    void showAnalysing(bool analysing) override;
    void showComparison(const std::shared_ptr<const Comparison> &comparison, const ShadowingSentence &sentence,
                        const QString &takePath) override;

    TakeSession &m_session;
    QPointer<TakeSession> m_sessionAlive; // the host may let the session go first
    Dialogs &m_dialogs;
    QString m_title;
    bool m_filling = false; // the list is being filled: its selection is the session's
    bool m_hasTakes = false;

    QComboBox *m_microphone;
    QTreeWidget *m_list;
    QPushButton *m_record;
    QPushButton *m_playLast;
    QPushButton *m_listenRecord;
    QPushButton *m_compare;
    QPushButton *m_play;
    QPushButton *m_star;
    QPushButton *m_delete;
    QAction *m_playAction;
    QAction *m_starAction;
    QAction *m_deleteAction;
    QAction *m_openFolderAction;
    QProgressBar *m_meter;
    QLabel *m_levelWarning;
    QLabel *m_headphones;
    QLabel *m_message;
    ComparisonView *m_view;
};

} // namespace orvalen
