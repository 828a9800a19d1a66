// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/practicematerial.h"
#include "practice/practiceports.h"
#include "takes/shadowingplayback.h"

#include <chrono>
#include <functional>
#include <optional>

namespace orvalen {

class TakeSession;
class TakeStore;

// The practice window's side of a take session: the model and the takes
// play on the window's own engine, so a take never sounds over a sentence
// (a drill the learner interrupts by playing a take stops first, as Esc
// would stop it), and a drill's record and compare steps run through the
// session. The wiring feeds it the engine's, the session's and the
// window's events.
class PracticeTakeHost final : public ShadowingPlayback, public PracticeTakeSteps {
public:
    struct Hooks {
        std::function<void()> stopDrill; // the learner's own play ends a drill
        std::function<void()> stepEnded; // a drill's record or compare step has ended
        std::function<std::optional<std::chrono::steady_clock::time_point>()> heardFrom; // the engine's
    };
    PracticeTakeHost(PracticeEngine &engine, TakeStore &store, Hooks hooks);

    void setSession(TakeSession *session) { m_session = session; }
    // The sentence on show, whose takes the session shows.
    void showSentence(const PracticeSentence &sentence);
    const PracticeSentence &sentence() const { return m_sentence; }
    // Before the window goes: no step runs any more, nothing is reported.
    void detach();

    // The engine's events.
    void engineAboutToPlay();
    void engineSpanEnded();
    // The session's events.
    void recordingChanged(bool recording) { m_recording = recording; }
    void takeSettled() { endStep(Step::Record); }
    void compareEnded() { endStep(Step::Compare); }

    // PracticeTakeSteps
    bool recordTake(const PracticeSentence &sentence, int maxMs, bool whileListening) override;
    bool compareTake(const PracticeSentence &sentence) override;
    void cancelTakeStep() override;

    // ShadowingPlayback
    void playModel(std::int32_t position) override;
    void playFile(const QString &path, std::int32_t position) override;
    void stopPlayback() override;
    std::optional<std::chrono::steady_clock::time_point> modelHeardFrom() const override;

private:
    enum class Step { None, Record, Compare };
    void endStep(Step step);
    void play(const QString &path, std::int32_t start, std::int32_t end);

    PracticeEngine &m_engine;
    TakeStore &m_store;
    Hooks m_hooks;
    TakeSession *m_session = nullptr;
    PracticeSentence m_sentence;
    bool m_starting = false; // inside our own play: its announcement is ours
    bool m_waiting = false;  // the session waits for the end of what we play
    bool m_recording = false;
    bool m_detached = false;
    Step m_step = Step::None; // a drill's step under way
};

} // namespace orvalen
