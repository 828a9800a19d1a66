// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/practicematerial.h"
#include "practice/practiceports.h"
#include "ui/practice/shadowingplayback.h"

#include "learner/soundsources.h"

#include <QObject>
#include <QSqlDatabase>

#include <memory>

namespace orvalen {

class Dialogs;
class PlayerPracticeEngine;
class PracticeWindow;
class ShadowingPanel;
class TakeStore;

// The learner's takes beside the practice window's sentence: the shadowing
// panel, docked in the window, follows the sentence on show, answers the
// keys R, T and C, and plays the model and the takes on the window's own
// engine, so a take never sounds over a sentence. A drill running when the
// learner plays a take stops first, as Esc would stop it. It also carries out
// the drills' record and compare steps.
class PracticeTakes final : public QObject, public PracticeTakeSteps, private ShadowingPlayback {
    Q_OBJECT
public:
    // The learner's choice of microphone is kept among the preferences of
    // `learner`.
    PracticeTakes(PlayerPracticeEngine &engine, PracticeWindow &window, std::unique_ptr<TakeStore> store,
                  Dialogs &dialogs, const QString &title, QSqlDatabase learner);
    ~PracticeTakes() override;

    ShadowingPanel *panel() const { return m_panel; }
    // Before the window goes (taking the panel with it): nothing of the
    // window or the panel reaches back here any more.
    void detach();

    // PracticeTakeSteps
    bool recordTake(const PracticeSentence &sentence, int maxMs, bool whileListening) override;
    bool compareTake(const PracticeSentence &sentence) override;
    void cancelTakeStep() override;

private:
    enum class Step { None, Record, Compare };
    void endStep(Step step);

    // ShadowingPlayback
    void playModel(std::int32_t position) override;
    void playFile(const QString &path, std::int32_t position) override;
    void stopPlayback() override;
    std::optional<std::chrono::steady_clock::time_point> modelHeardFrom() const override;

    void play(const QString &path, std::int32_t start, std::int32_t end);
    // Asks the sound server for its sources on a worker; the chooser shows them.
    void listMicrophones();
    void spanEnded();

    PlayerPracticeEngine &m_engine;
    PracticeWindow &m_window;
    std::unique_ptr<TakeStore> m_store;
    ShadowingPanel *m_panel = nullptr; // owned by the window's dock
    PracticeSentence m_sentence;
    bool m_starting = false; // inside our own play: its announcement is ours
    bool m_waiting = false;  // the panel waits for the end of what we play
    bool m_recording = false;
    Step m_step = Step::None; // a drill's step under way
    QSqlDatabase m_learner;
    QString m_microphone; // the learner's choice; "" for the server's default
    bool m_detached = false;
    SoundSourceWatcher m_sources;
};

} // namespace orvalen
