// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/hiding.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvalen {

struct PracticeSentence;

// What the practice controller drives, each as narrow as it needs. The
// program implements them with the audio player, a QTimer and the window;
// the tests with scripted fakes. None of them calls back into the controller
// from inside a call: ends are reported later through the controller's
// spanEnded(), gapElapsed() and dictationFinished().

// Plays stretches of course audio.
class PracticeEngine {
public:
    virtual ~PracticeEngine() = default;
    // Plays [start, end] of the file at `speed`, from the first sample of
    // `start` until the first unit past `end`, replacing whatever played.
    // False when nothing plays (the file cannot be opened, say): no end is
    // reported then.
    virtual bool playSpan(const QString &audioPath, std::int32_t start, std::int32_t end, double speed) = 0;
    virtual void pause() = 0;
    virtual bool resume() = 0;
    // Ends the playing span without reporting its end.
    virtual void stop() = 0;
    // Heard from the current position on.
    virtual void setSpeed(double speed) = 0;
};

// The timer for gaps.
class PracticeClock {
public:
    virtual ~PracticeClock() = default;
    virtual void start(int ms) = 0; // replaces a running one
    virtual void cancel() = 0;
    virtual int remainingMs() const = 0; // of the running one; 0 when none
};

// Takes: a record or compare step of a drill is under way.
enum class PracticeState { Idle, Playing, Paused, Gap, Dictation, Takes };

// The learner's takes, for the drill steps that record and compare them.
// The end of each is reported through the controller's takeStepEnded().
class PracticeTakeSteps {
public:
    virtual ~PracticeTakeSteps() = default;
    // Records a take of the sentence, at most `maxMs` long (it ends sooner
    // when the learner stops speaking); `whileListening`: the model plays
    // meanwhile and the take is lined up with it. False when nothing records.
    virtual bool recordTake(const PracticeSentence &sentence, int maxMs, bool whileListening) = 0;
    // The model, then the sentence's last take at the model's loudness.
    // False when there is nothing to compare.
    virtual bool compareTake(const PracticeSentence &sentence) = 0;
    // Ends either without reporting its end.
    virtual void cancelTakeStep() = 0;
};

// What the learner sees.
class PracticeView {
public:
    virtual ~PracticeView() = default;
    virtual void showSentence(int index, const PracticeSentence &sentence, HidingLevel level) = 0;
    // k of n sentences (of the drill, or of the material), and the step
    // running ("" outside a drill).
    virtual void showProgress(int k, int n, const QString &step) = 0;
    virtual void showState(PracticeState state) = 0;
    virtual void showSpeed(double speed) = 0;
    virtual void startDictation(const PracticeSentence &sentence) = 0;
    virtual void drillEnded(bool completed) = 0;
    virtual void showProblem(const QString &text) = 0;
};

// The practice log: what the learner did, per course and row.
struct PracticeEvent {
    QString course;
    int row = 0;
    QString kind; // "listen", "replay", "dictation"
    double speed = 1.0;
    std::optional<double> result; // the dictation's score
    qint64 sentence = 0;          // the sentence's stable id (SentenceKey::id)
    bool inDrill = false;         // done as a step of a drill
};

class PracticeJournal {
public:
    virtual ~PracticeJournal() = default;
    virtual void record(const PracticeEvent &event) = 0;
};

} // namespace orvalen
