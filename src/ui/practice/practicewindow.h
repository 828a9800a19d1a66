// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/practicecontroller.h"
#include "practice/practicematerial.h"
#include "practice/practiceports.h"
#include "review/reviewcards.h"
#include "review/reviewsettings.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QSpinBox;

namespace orvalen {

class DictationPanel;
class PracticeFocus;
class Dialogs;
class LearnerDb;
class PracticeSentenceModel;
class ProgressWindow;

// What the practice window works with. Without a learner database nothing
// is remembered (and nothing breaks); without a marking function M says the
// notebook cannot be changed.
struct PracticeWindowParts {
    PracticeEngine &engine;
    PracticeClock &clock;
    Dialogs &dialogs;
    QString appTitle;
    LearnerDb *learner = nullptr;
    // Puts the sentence into the notebook (true) or takes it out; whether
    // that was stored (a failure has been told already).
    std::function<bool(const PracticeSentence &, bool)> markNotebook;
};

class ExportDialog;

// The practice window: a material picker, the sentence list with a search
// box, the current sentence large in the middle, and drills run from the
// keyboard. The logic is PracticeController's; the window is its view and
// turns keys into its calls.
class PracticeWindow : public QMainWindow, private PracticeView {
    Q_OBJECT
public:
    explicit PracticeWindow(PracticeWindowParts parts, QWidget *parent = nullptr);
    ~PracticeWindow() override;

    PracticeController &controller() { return *m_controller; }
    // The materials the picker offers, in its order (the built-in ones, and
    // imported courses made into the same struct); the first is shown.
    void setMaterials(const QVector<PracticeMaterial> &materials);
    // Puts more materials at the end of the picker; what the learner is
    // practising stays as it is.
    void addMaterials(const QVector<PracticeMaterial> &materials);
    const QVector<PracticeMaterial> &materials() const { return m_materials; }
    int currentMaterial() const { return m_material; }
    void chooseMaterial(int index);

    QAction *keyAction(const QString &id) const { return m_keyActions.value(id); }
    QMap<QString, QKeySequence> keys() const;
    void setKeys(const QMap<QString, QKeySequence> &keys);
    int textSize() const { return m_textSize; }
    void setTextSize(int points);
    QString notice() const;
    QString englishText() const;
    QString chineseText() const;
    QString noteText() const;
    QString progressText() const;
    DictationPanel *dictationPanel() const { return m_dictation; }
    bool openAtStart() const;
    // Whether the learner set the window to open when the program starts.
    static bool opensAtStart(LearnerDb &db);

    // Runs the chosen recipe over the chosen sentences (F5).
    bool startDrill();
    void openSettings();
    // What the settings dialog's OK does: the keys now, and both kept in
    // the learner database for the next start.
    void applySettings(const QMap<QString, QKeySequence> &keys, bool openAtStart);
    // Today's review as the learner set it, kept in the learner database.
    review::ReviewSettings reviewSettings() const { return m_reviewSettings; }
    void applyReviewSettings(const review::ReviewSettings &settings);
    // The rating a dictation in today's review proposes for the sentence
    // shown, which Enter confirms; nullopt when there is none.
    std::optional<review::Rating> proposedRating() const;
    void openRecipeEditor();
    // 统计 (F7): the learner's progress in charts, in a window of its own.
    ProgressWindow *openProgress();
    // 导出…: the export dialog for the material on show (window-modal; it
    // deletes itself when closed).
    ExportDialog *openExport();
    // A panel docked beside the sentence (the learner's takes), which the
    // keyboard reaches like every other part of the window.
    void addSidePanel(QWidget *panel, const QString &title);

Q_SIGNALS:
    void closed();
    // The controller's state as the window shows it (for media keys).
    void stateShown(orvalen::PracticeState state);
    void speedShown(double speed);
    // The sentence now on show, for what sits beside it (the takes).
    void sentenceShown(const orvalen::PracticeSentence &sentence);
    // R, T or C ("record", "playTake", "compare"): the takes' keys, carried
    // out by whoever hosts the takes beside the sentence.
    void takeKeyPressed(const QString &id);
    // The learner asked to import audio and text of their own.
    void importRequested();
    // The learner asked to mend the boundaries of the imported course `key`.
    void boundaryEditRequested(const QString &key);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // PracticeView
    void showSentence(int index, const PracticeSentence &sentence, HidingLevel level) override;
    void showProgress(int k, int n, const QString &step) override;
    void showState(PracticeState state) override;
    void showSpeed(double speed) override;
    void startDictation(const PracticeSentence &sentence) override;
    void drillEnded(bool completed) override;
    void showProblem(const QString &text) override;

    void buildWidgets();
    void buildActions();
    void applyFonts();
    void toggleMark();
    // 今日: today's session as a material of its own; a rating of the
    // sentence shown, which reviews it and goes on to the next.
    void openToday();
    void rateCurrent(int rating);
    bool inToday() const;
    // What the recipe of today's review does when a sentence comes up.
    void beginTodaySentence();
    void revealOrHide();
    void suspendCurrent();
    void resetCurrent();
    void showListMenu(const QPoint &at);
    void showDueInTitle();
    void search(const QString &text);
    void reloadRecipes();
    void rememberMaterial();
    void restoreWindow();
    void saveWindow();
    void setNotice(const QString &text);
    void showEmpty();
    void goToFirstHit();
    // Whether the window, `more` pixels wider than its narrowest, fits the
    // width of its screen.
    bool fitsScreenWidth(int more) const;
    void fitOnScreen();

    PracticeWindowParts m_parts;
    // The practice log under the journal, and the review cards it makes.
    std::unique_ptr<PracticeJournal> m_practiceLog;
    std::unique_ptr<review::ReviewCards> m_cards;
    std::unique_ptr<PracticeJournal> m_journal;
    std::unique_ptr<PracticeController> m_controller;
    review::ReviewSettings m_reviewSettings;
    std::optional<std::pair<SentenceKey, review::Rating>> m_proposal;
    QPointer<ProgressWindow> m_progressWindow;
    QVector<PracticeMaterial> m_materials;
    int m_material = -1;
    int m_textSize = 22;
    QMap<QString, QAction *> m_keyActions;
    PracticeFocus *m_focus = nullptr;
    bool m_loadingMaterial = false;
    int m_shownIndex = -1;
    QString m_searchNotice;

    QComboBox *m_picker = nullptr;
    QMenu *m_viewMenu = nullptr; // the 显示 menu, where side panels are shown again
    QLineEdit *m_search = nullptr;
    QComboBox *m_recipe = nullptr;
    QComboBox *m_scope = nullptr;
    QSpinBox *m_from = nullptr;
    QSpinBox *m_to = nullptr;
    QPushButton *m_start = nullptr;
    QListView *m_list = nullptr;
    PracticeSentenceModel *m_model = nullptr;
    QWidget *m_sentencePane = nullptr;
    QLabel *m_english = nullptr;
    QLabel *m_chinese = nullptr;
    QLabel *m_note = nullptr;
    DictationPanel *m_dictation = nullptr;
    QLabel *m_progress = nullptr;
    QLabel *m_speed = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_notice = nullptr;
};

} // namespace orvalen
