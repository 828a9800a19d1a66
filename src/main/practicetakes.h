// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/sqlitewriter.h"
#include "learner/soundsources.h"

#include <QObject>
#include <QSqlDatabase>

#include <memory>

namespace orvalen {

class ConcurrentTakeWork;
class Dialogs;
class PlayerPracticeEngine;
class PracticeTakeHost;
class PracticeWindow;
class RecorderCapture;
class ShadowingPanel;
class SystemTakeClock;
class TakeSession;
class TakeStore;

// Wires the learner's takes beside the practice window's sentence: a take
// session over the window's engine (PracticeTakeHost), its panel docked in
// the window, the keys R, T and C, the drills' take steps, and the
// learner's choice of microphone.
class PracticeTakes final : public QObject {
    Q_OBJECT
public:
    // The learner's choice of microphone is kept among the preferences of
    // `learner`.
    PracticeTakes(PlayerPracticeEngine &engine, PracticeWindow &window, std::unique_ptr<TakeStore> store,
                  Dialogs &dialogs, const QString &title, SqliteWrites learner);
    ~PracticeTakes() override;

    ShadowingPanel *panel() const { return m_panel; }
    TakeSession &session() const { return *m_session; }
    // Before the window goes (taking the panel with it): nothing of the
    // window or the panel reaches back here any more.
    void detach();

private:
    // Asks the sound server for its sources on a worker; the chooser shows them.
    void listMicrophones();

    PlayerPracticeEngine &m_engine;
    PracticeWindow &m_window;
    std::unique_ptr<TakeStore> m_store;
    std::unique_ptr<RecorderCapture> m_capture;
    std::unique_ptr<ConcurrentTakeWork> m_work;
    std::unique_ptr<SystemTakeClock> m_clock;
    std::unique_ptr<PracticeTakeHost> m_host;
    std::unique_ptr<TakeSession> m_session;
    ShadowingPanel *m_panel = nullptr; // owned by the window's dock
    SqliteWrites m_learner;
    QString m_microphone; // the learner's choice; "" for the server's default
    bool m_detached = false;
    SoundSourceWatcher m_sources;
};

} // namespace orvalen
