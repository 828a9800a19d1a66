// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/appcontext.h"
#include "app/dialogs.h"
#include "app/settingsstore.h"
#include "material/sentencelist.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTreeView;

namespace orvalen {

class MaterialDb;
class PictureButton;
class frmAbout;
class frmBrowser;

// The controls of the main window, by their design names. Control arrays
// are arrays indexed as in the design; each widget carries its design name
// (with the index, "Image2(3)") as its objectName.
struct frmTrueControls {
    QFrame *fraMain = nullptr;
    QLabel *Label4 = nullptr;                // time of day
    QLabel *Label3 = nullptr;                // title line; the learner drags the window by it
    std::array<QPushButton *, 3> Command1{}; // "M", "_", "X"
    QPlainTextEdit *Text2 = nullptr;         // sentence text, read-only

    // Player bar Frame2(1).
    QFrame *Frame2 = nullptr;
    QLabel *Label2 = nullptr;
    std::array<PictureButton *, 8> Image2{}; // 0..6 on the player bar, 7 on the recorder bar
    QSlider *Slider2 = nullptr;
    QCheckBox *IsDisEng = nullptr;

    // Recorder bar Frame1.
    QFrame *Frame1 = nullptr;
    QLabel *lb = nullptr;
    QWidget *MM = nullptr; // placeholder until the recorder's bar takes its place
    QSlider *sl = nullptr;
    QCheckBox *IsDisChn = nullptr;

    // On-demand page.
    QFrame *fraSetup = nullptr;
    QTreeView *ListView1 = nullptr;
    // Non-editable; until an entry is chosen it shows its placeholder text
    // "选择播放的内容" and currentIndex() is -1 (currentText() is then empty).
    QComboBox *Combo1 = nullptr;
    std::array<QLabel *, 2> Label1{};
    std::array<QLineEdit *, 2> Text1{};
    std::array<PictureButton *, 3> Image1{}; // 0 play, 1 close, 2 back
};

// The pop-up menu mnuMain and its entries. Entries whose work belongs to
// the player or the recorder do nothing until the program connects them.
struct frmTrueMenu {
    QMenu *mnuMain = nullptr;
    QAction *mnuHelp = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *mnuOral = nullptr;
    QMenu *mnuText = nullptr;
    std::array<QAction *, 3> mnuTxt{};
    QMenu *mnuMaterial = nullptr;
    QAction *mnu900 = nullptr;
    QAction *mnu365 = nullptr;
    QAction *mnuBook = nullptr;
    QAction *mnuSetup = nullptr;
    QMenu *mnuRecSet = nullptr;
    QAction *mnuNewRec = nullptr;
    QAction *mnuOpenRec = nullptr;
    QAction *mnuSaveRec = nullptr;
    QAction *mnuSaveRecAs = nullptr;
    QAction *mnuCloseRec = nullptr;
    QAction *mnuNot = nullptr; // the separator line
    QAction *mnuOnTop = nullptr;
    QAction *mnuFeedBack = nullptr;
    QAction *mnuPractice = nullptr; // beyond the description: the practice window
    QAction *mnuExit = nullptr;
};

// The program's one main window: a small borderless panel with the main
// page (player bar, recorder bar, sentence text) and the on-demand page in
// the same place, the caption buttons, the pop-up menu, and the load and
// closing sequences that tie the subsystems together.
class frmTrue : public QWidget {
    Q_OBJECT
public:
    // What the player and the recorder plug into the load and closing
    // sequences. Every hook may be left empty.
    struct Hooks {
        std::function<void()> PrepareRecorder;                    // load, step 3
        std::function<void(const SavedSettings &)> ApplySettings; // load, step 6
        std::function<void()> InitialValues;                      // load, step 7
        std::function<void()> CloseRecorder;                      // closing, step 1
        // Closing, step 2: the values to save. Empty: the values loaded at
        // start-up are saved back.
        std::function<SavedSettings()> CollectSettings;
        // Click on Image1(index) of the on-demand page. Empty: 1 closes the
        // window, 2 goes back to the main page.
        std::function<void(int index)> Image1Click;
        // Ends the program at once (closing, step 3; the about window's exit).
        // Empty: the event loop ends at once, no window is asked to close.
        std::function<void()> EndProgram;
    };

    frmTrue(AppContext &app, Dialogs &dialogs, SettingsStore settings, QWidget *parent = nullptr);
    ~frmTrue() override;

    Hooks hooks;
    frmTrueControls ui;
    const frmTrueMenu &menu() const { return m_menu; }

    AppContext &app() { return m_app; }
    Dialogs &dialogs() { return m_dialogs; }
    SentenceList &sentenceList() { return m_list; }
    MaterialDb &materialDb() { return *m_db; }

    // The load sequence; runs once (later calls do nothing). Each step that
    // fails is skipped and the next one runs.
    void load();
    bool isLoaded() const { return m_loaded; }
    // What the settings store gave at load.
    const SavedSettings &loadedSettings() const { return m_settings; }

    // Combo1's text: the chosen entry, or "选择播放的内容" while none is chosen.
    QString Combo1Text() const;

    // Replaces the contents of Text2; CR LF line breaks become line feeds.
    void setText2(const QString &text);

    // Puts the recorder's button bar in the place of the MM placeholder.
    void setRecorderBar(QWidget *bar);

    void showMainPage();  // fraSetup hidden, then fraMain shown
    void showSetupPage(); // fraMain hidden, fraSetup shown

    // Menu commands.
    void mnuOnTop_Click(); // toggles the check mark and the stay-on-top state
    void mnuTxt_Click(int index);
    void mnuHelp_Click();
    void mnuOral_Click();
    void mnuAbout_Click();
    void mnuFeedBack_Click();

    // Opens BrowserTarget: an http(s) address in the system's web browser, a
    // local page in the web view (created on it if not open, shown again
    // unchanged if it is).
    void showWebView();
    frmBrowser *browserWindow() const; // null while no web view is open
    frmAbout *aboutWindow() const;     // null until first shown

    // Ends the program without the closing sequence.
    void endProgram();

    // The Menu key and Shift+F10: the pop-up menu, as the M button opens it.
    void popUpMenuFromKeyboard();

Q_SIGNALS:
    // A double-click on Label2 (the start-from prompt); a label has no such
    // signal of its own.
    void Label2DoubleClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMainPage();
    void buildPlayerBar();
    void buildRecorderBar();
    void buildSetupPage();
    void buildMenu();
    void setUpListColumns();
    void runClosingSequence();
    void setStaysOnTop(bool on);
    void Command1_Click(int index);

    AppContext &m_app;
    Dialogs &m_dialogs;
    SettingsStore m_store;
    SentenceList m_list;
    std::unique_ptr<MaterialDb> m_db;
    SavedSettings m_settings;
    frmTrueMenu m_menu;
    QPointer<frmBrowser> m_browser;
    QPointer<frmAbout> m_about;
    bool m_loaded = false;
    bool m_closing = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace orvalen
