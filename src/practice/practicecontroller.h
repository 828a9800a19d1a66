// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/drillplan.h"
#include "practice/hiding.h"
#include "practice/practicematerial.h"
#include "practice/practiceports.h"
#include "practice/recipe.h"

#include <QVector>

#include <optional>

namespace orvalen {

// The practice window's logic as a state machine over the engine, the
// clock, the view and the journal. It knows no widget; the window turns keys
// into these calls and the engine's, clock's and dictation panel's ends into
// spanEnded(), gapElapsed() and dictationFinished().
//
// Outside a drill, play() plays the current sentence once at the learner's
// speed, or pauses and resumes it. A drill runs a recipe over a list of the
// material's sentences: each sentence gets the recipe's actions (see
// planDrill); an Advance action, or the end of the actions, goes on to the
// next, and the drill ends after the last. stop() (Esc) ends it at once.
class PracticeController {
public:
    PracticeController(PracticeEngine &engine, PracticeClock &clock, PracticeView &view, PracticeJournal &journal);

    // Stops whatever runs. The current sentence becomes `current` (clamped).
    void setMaterial(const PracticeMaterial &material, int current = 0);
    const PracticeMaterial &material() const { return m_material; }
    int current() const { return m_current; }
    // Shows sentence `index` of the material; stops a single play, and in a
    // drill goes there only when the drill holds it.
    void select(int index);

    PracticeState state() const { return m_state; }
    bool drillRunning() const { return m_drill.has_value(); }

    // Keys.
    void play();        // Space: plays, pauses or resumes
    void replay();      // Enter: the current sentence again from its start (in a dictation too)
    void next();        // Right
    void previous();    // Left
    void faster();      // Up: +0.05
    void slower();      // Down: -0.05
    void cycleHiding(); // H
    void dictate();     // D: dictation of the current sentence outside a drill; it plays
    void stop();        // Esc: ends a drill, a play or a dictation

    double speed() const { return m_speed; }
    void setSpeed(double speed);
    HidingLevel hiding() const { return m_hiding; }
    void setHiding(HidingLevel level);
    // The level the view shows now (a recipe's own, a ShowText step).
    HidingLevel shownHiding() const;

    // Drills. `indices` are sentences of the material, in the order to
    // practise them; invalid recipes and empty lists are refused (false).
    bool startDrill(const Recipe &recipe, const QVector<int> &indices);
    // The drill's place: the k-th of n sentences (from 0), and its action.
    int drillPosition() const { return m_drill ? m_drill->position : -1; }
    int drillAction() const { return m_drill ? m_drill->action : -1; }

    // Reports.
    void spanEnded();
    void gapElapsed();
    // The learner checked the answer (it is logged, each time), and went on.
    void dictationChecked(int score);
    void dictationFinished();
    void dictationCancelled();
    // The drill's record or compare step has ended.
    void takeStepEnded();
    // The sound output went away while the engine played: told once, and a
    // drill stops instead of running on in silence.
    void outputLost();
    // What records and compares the learner's takes; without it those
    // steps of a recipe are passed over.
    void setTakeSteps(PracticeTakeSteps *steps) { m_takeSteps = steps; }

private:
    struct Drill {
        Recipe recipe;
        QVector<DrillAction> plan;
        QVector<int> indices;
        int position = 0;
        int action = 0;
        bool showAll = false;   // a ShowText step ran for this sentence
        bool replaying = false; // an Enter's extra play; the action runs again after it
    };

    const PracticeSentence *sentence() const;
    void showCurrent();
    void showProgress();
    void setState(PracticeState state);
    bool playCurrent(double speed, const QString &kind);
    bool playForDictation(const QString &kind);
    void runDrill();
    void startSentenceOfDrill(int position);
    void finishDrill(bool completed);
    void halt();
    void log(const QString &kind, double speed, std::optional<double> result = std::nullopt);

    PracticeEngine &m_engine;
    PracticeClock &m_clock;
    PracticeView &m_view;
    PracticeJournal &m_journal;
    PracticeTakeSteps *m_takeSteps = nullptr;
    PracticeMaterial m_material;
    int m_current = 0;
    double m_speed = 1.0;
    double m_playingSpeed = 1.0;
    HidingLevel m_hiding = HidingLevel::Full;
    PracticeState m_state = PracticeState::Idle;
    PracticeState m_pausedFrom = PracticeState::Idle;
    int m_pausedGapMs = 0;
    std::optional<Drill> m_drill;
};

} // namespace orvalen
