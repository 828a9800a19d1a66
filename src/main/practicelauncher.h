// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/appcontext.h"
#include "learner/learnerdb.h"
#include "practice/practicematerial.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace orvalen {

class AudioPlayer;
class Dialogs;
class PlayerPracticeEngine;
class PracticeLibrary;
class PracticeTakes;
class PracticeWindow;
class TimerPracticeClock;

// Opens the practice window beside the main window: from the pop-up menu,
// and at start when the learner asked for it. It owns the learner database,
// the window's own audio player and the engine and clock on it.
//
// The two players never sound at once: whichever starts pauses the other.
// The practice engine announces every play (aboutToPlay) and the main
// player is paused if it plays; the main player's first position report
// while the practice engine plays pauses the practice window.
class PracticeLauncher : public QObject {
    Q_OBJECT
public:
    // learnerFolder: where learner.db lives, the per-user data folder when
    // empty. practicePlayer: the window's audio player; empty gives the
    // sound device (or the silent clock).
    PracticeLauncher(const AppContext &app, Dialogs &dialogs, AudioPlayer &mainPlayer, QString learnerFolder = {},
                     std::unique_ptr<AudioPlayer> practicePlayer = {});
    ~PracticeLauncher() override;

    // Opens the learner database (telling the learner about a damaged or
    // newer one) and the window when the learner set it to open at start.
    void startUp();
    // Shows the window, making it the first time; the courses are read on a
    // worker thread and arrive when they are ready.
    void open();

    PracticeWindow *window() const { return m_window.get(); }
    PracticeTakes *takes() const { return m_takes.get(); }
    QWidget *importWizard() const { return m_importWizard; }
    QWidget *boundaryDialog() const { return m_boundaryDialog; }
    LearnerDb &learnerDb() { return m_db; }
    AudioPlayer &player() { return *m_player; }
    bool materialsLoaded() const { return m_loaded; }
    // Whether the media keys reach the window (MPRIS on the session bus).
    bool mediaKeysRegistered() const;

Q_SIGNALS:
    void materialsReady();

private:
    void openDatabase();
    void loadMaterials();
    // Adds the courses imported since the window read its materials, the
    // learner's place untouched.
    void addNewCourses();
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool markNotebook(const PracticeSentence &sentence, bool flag);
    void openImport();
    // The boundary editor over an imported course: its sentences from the
    // library, its waveform read on a worker, Save storing the mended ones.
    void openBoundaryEditor(const QString &key);

    const AppContext &m_app;
    Dialogs &m_dialogs;
    AudioPlayer &m_mainPlayer;
    LearnerDb m_db;
    bool m_dbTried = false;
    LearnerDbStatus::State m_dbState = LearnerDbStatus::State::Failed;
    bool m_loaded = false;
    QString m_reselect; // the material to show again once the materials are read anew
    std::unique_ptr<AudioPlayer> m_player;
    std::unique_ptr<PlayerPracticeEngine> m_engine;
    std::unique_ptr<TimerPracticeClock> m_clock;
    std::unique_ptr<PracticeLibrary> m_library; // the learner's imported courses
    std::unique_ptr<PracticeTakes> m_takes;     // beside the window, gone after it
    std::unique_ptr<PracticeWindow> m_window;
    // Media keys (a PracticeMpris) where there is a session bus; a plain
    // QObject here so builds without D-Bus need not know the type.
    std::unique_ptr<QObject> m_mpris;
    QPointer<QWidget> m_importWizard;   // the open one, for tests
    QPointer<QWidget> m_boundaryDialog; // the open one, for tests
};

} // namespace orvalen
