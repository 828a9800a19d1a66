// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "practice/practicecontroller.h"

#include <algorithm>
#include <cmath>

namespace orvalen {

namespace {

// How long a drill's show-text step shows the text, besides twice the
// sentence's length.
constexpr int kShowTextMs = 2000;

} // namespace

// Holds references only: the engine, clock, view and journal must outlive the controller. The take
// steps are optional and come later through setTakeSteps.
PracticeController::PracticeController(PracticeEngine &engine, PracticeClock &clock, PracticeView &view,
                                       PracticeJournal &journal)
    : m_engine(engine), m_clock(clock), m_view(view), m_journal(journal)
{}

const PracticeSentence *PracticeController::sentence() const
{
    // Null whenever the material is empty, since setMaterial then leaves m_current at 0 with no
    // sentence to point to.
    if (m_current < 0 || m_current >= m_material.sentences.size())
        return nullptr;
    return &m_material.sentences[m_current];
}

void PracticeController::setMaterial(const PracticeMaterial &material, int current)
{
    // Stopping comes first, so no end report from the old material can land on the new one.
    halt();
    if (m_drill)
        finishDrill(false);
    m_material = material;
    // The upper bound is never below 0. With 10 sentences, 25 becomes 9 and -3 becomes 0; with
    // none, any value becomes 0.
    m_current = std::clamp(current, 0, std::max(0, int(material.sentences.size()) - 1));
    showCurrent();
    showProgress();
}

void PracticeController::select(int index)
{
    // Re-selecting the current sentence does nothing, in a drill too, so it does not restart the
    // drill's actions.
    if (index < 0 || index >= m_material.sentences.size() || index == m_current)
        return;
    if (m_drill) {
        // Only sentences the drill holds can be reached. A duplicated index goes to its first
        // place in the drill.
        const int position = int(m_drill->indices.indexOf(index));
        if (position < 0)
            return;
        halt();
        startSentenceOfDrill(position);
        return;
    }
    // Read before halt(), which always leaves the state Idle.
    const bool wasPlaying = m_state == PracticeState::Playing;
    halt();
    m_current = index;
    showCurrent();
    showProgress();
    if (wasPlaying)
        playCurrent(m_speed, QStringLiteral("listen"));
}

HidingLevel PracticeController::shownHiding() const
{
    // A ShowText step overrides everything, then a recipe's own level, and only then the learner's
    // choice.
    if (m_drill && m_drill->showAll)
        return HidingLevel::Full;
    if (m_drill && m_drill->recipe.hiding)
        return *m_drill->recipe.hiding;
    return m_hiding;
}

void PracticeController::showCurrent()
{
    if (const PracticeSentence *s = sentence())
        m_view.showSentence(m_current, *s, shownHiding());
}

void PracticeController::showProgress()
{
    if (m_drill) {
        // Past the last action the step is shown as empty text.
        const QString step =
            m_drill->action < m_drill->plan.size() ? describeAction(m_drill->plan[m_drill->action]) : QString();
        m_view.showProgress(m_drill->position + 1, int(m_drill->indices.size()), step);
    } else {
        // An empty material shows 0 of 0 rather than 1 of 0.
        m_view.showProgress(m_material.sentences.isEmpty() ? 0 : m_current + 1, int(m_material.sentences.size()),
                            QString());
    }
}

void PracticeController::setState(PracticeState state)
{
    // The view is told only of real changes.
    if (m_state == state)
        return;
    m_state = state;
    m_view.showState(state);
}

void PracticeController::log(const QString &kind, double speed, std::optional<double> result)
{
    if (const PracticeSentence *s = sentence())
        m_journal.record({s->course, s->row, kind, speed, result, s->id, m_drill.has_value()});
}

bool PracticeController::playCurrent(double speed, const QString &kind)
{
    const PracticeSentence *s = sentence();
    if (!s)
        return false;
    // This also keeps a drill moving over sentences that have no sound, because spanEnded() moves
    // on to the next action.
    if (!s->hasAudio()) {
        // Nothing to hear: as if it had been heard at once.
        setState(PracticeState::Playing);
        spanEnded();
        return true;
    }
    // Kept even if playing fails, so a later dictation uses the speed asked for.
    m_playingSpeed = speed;
    if (!m_engine.playSpan(s->audioPath, s->heard().start, s->heard().end, speed)) {
        m_view.showProblem(QStringLiteral("无法播放这个句子：声音文件打不开。"));
        setState(PracticeState::Idle);
        return false;
    }
    // Logged only once the engine has started.
    log(kind, speed);
    setState(PracticeState::Playing);
    return true;
}

// Stops the engine and the clock; the state and the drill stay for the caller.
void PracticeController::halt()
{
    // A dictation may have its sentence playing still.
    if (m_state == PracticeState::Playing || m_state == PracticeState::Paused || m_state == PracticeState::Dictation)
        m_engine.stop();
    // A take step is cancelled only while one runs and something performs it.
    if (m_state == PracticeState::Takes && m_takeSteps)
        m_takeSteps->cancelTakeStep();
    m_clock.cancel();
    // A paused gap's remaining time does not survive a halt, so a later resume cannot restart a
    // stale gap.
    m_pausedGapMs = 0;
    setState(PracticeState::Idle);
}

void PracticeController::play()
{
    switch (m_state) {
    case PracticeState::Idle:
        // With a drill waiting in Idle, Space goes on with its current action instead of a single
        // play.
        if (m_drill)
            runDrill();
        else
            playCurrent(m_speed, QStringLiteral("listen"));
        break;
    case PracticeState::Playing:
        m_engine.pause();
        m_pausedFrom = PracticeState::Playing;
        setState(PracticeState::Paused);
        break;
    case PracticeState::Gap:
        // The gap's remaining time is kept so that resuming restarts the clock for just that much.
        // For example, 700 ms left of a 1500 ms gap resumes as a 700 ms wait.
        m_pausedGapMs = m_clock.remainingMs();
        m_clock.cancel();
        m_pausedFrom = PracticeState::Gap;
        setState(PracticeState::Paused);
        break;
    case PracticeState::Paused:
        if (m_pausedFrom == PracticeState::Gap) {
            m_clock.start(m_pausedGapMs);
            setState(PracticeState::Gap);
        } else if (m_engine.resume()) {
            setState(PracticeState::Playing);
        } else {
            setState(PracticeState::Idle);
        }
        break;
    case PracticeState::Dictation:
        break; // the keys belong to the dictation panel
    case PracticeState::Takes:
        break; // a take is recorded or compared: it ends by itself, or Esc
    }
}

void PracticeController::replay()
{
    if (m_state == PracticeState::Dictation) {
        // In a dictation the state stays Dictation, and the sentence is played at the speed it was
        // last heard at.
        playForDictation(QStringLiteral("replay"));
        return;
    }
    halt();
    if (m_drill) {
        // One more hearing, then the interrupted action from its start.
        m_drill->replaying = true;
        // The extra hearing uses the current Play step's own speed; any other step is heard at
        // 1.0, before the learner's speed is combined in.
        const double speed =
            m_drill->action < m_drill->plan.size() && m_drill->plan[m_drill->action].kind == DrillAction::Kind::Play
                ? m_drill->plan[m_drill->action].speed
                : 1.0;
        // If playing fails, the action is not re-run as after a replay.
        if (!playCurrent(combinedSpeed(speed, m_speed), QStringLiteral("replay")))
            m_drill->replaying = false;
        return;
    }
    playCurrent(m_speed, QStringLiteral("replay"));
}

void PracticeController::next()
{
    if (m_drill) {
        // At the drill's last or first sentence, Right or Left does nothing.
        if (m_drill->position + 1 < m_drill->indices.size()) {
            halt();
            startSentenceOfDrill(m_drill->position + 1);
        }
        return;
    }
    // select() ignores indices out of range, so Right past the end does nothing.
    select(m_current + 1);
}

void PracticeController::previous()
{
    if (m_drill) {
        if (m_drill->position > 0) {
            halt();
            startSentenceOfDrill(m_drill->position - 1);
        }
        return;
    }
    select(m_current - 1);
}

void PracticeController::setSpeed(double speed)
{
    // Snaps to steps of 0.05 and then clamps. For example, 1.07 × 20 = 21.4, which rounds to 21,
    // giving 1.05. An unchanged result is ignored.
    const double snapped = std::clamp(std::round(speed * 20.0) / 20.0, kMinSpeed, kMaxSpeed);
    if (snapped == m_speed)
        return;
    m_speed = snapped;
    m_view.showSpeed(m_speed);
    // A paused play is updated too, so it resumes at the new speed. A gap keeps its running time.
    if (m_state == PracticeState::Playing || m_state == PracticeState::Paused) {
        // Outside a replay, a drill combines the current Play step's speed with the learner's.
        const double stepSpeed = m_drill && m_drill->action < m_drill->plan.size()
                                         && m_drill->plan[m_drill->action].kind == DrillAction::Kind::Play
                                         && !m_drill->replaying
                                     ? m_drill->plan[m_drill->action].speed
                                     : 1.0;
        m_playingSpeed = m_drill ? combinedSpeed(stepSpeed, m_speed) : m_speed;
        m_engine.setSpeed(m_playingSpeed);
    }
}

void PracticeController::faster()
{
    setSpeed(m_speed + 0.05);
}

void PracticeController::slower()
{
    setSpeed(m_speed - 0.05);
}

void PracticeController::setHiding(HidingLevel level)
{
    m_hiding = level;
    showCurrent();
}

void PracticeController::cycleHiding()
{
    setHiding(nextHidingLevel(m_hiding));
}

void PracticeController::dictate()
{
    // In a drill, dictation comes only from the recipe's Dictation steps.
    if (m_drill || m_state == PracticeState::Dictation || !sentence())
        return;
    halt();
    setState(PracticeState::Dictation);
    m_view.startDictation(*sentence());
    // Outside a drill, the sentence is heard at the learner's speed.
    m_playingSpeed = m_speed;
    playForDictation(QStringLiteral("listen"));
}

bool PracticeController::playForDictation(const QString &kind)
{
    const PracticeSentence *s = sentence();
    // A sentence with no sound is simply not played; the dictation still stays open.
    if (!s || !s->hasAudio())
        return false;
    // At the speed it was last heard at: a drill's dictation follows its
    // slower plays.
    if (!m_engine.playSpan(s->audioPath, s->heard().start, s->heard().end, m_playingSpeed)) {
        m_view.showProblem(QStringLiteral("无法播放这个句子：声音文件打不开。"));
        return false;
    }
    log(kind, m_playingSpeed);
    return true;
}

void PracticeController::stop()
{
    halt();
    if (m_drill)
        finishDrill(false);
    showProgress();
}

void PracticeController::outputLost()
{
    halt();
    if (m_drill)
        finishDrill(false);
    m_view.showProblem(QStringLiteral("声音输出设备断开了，播放已停止。请检查声音设备，再按播放键继续。"));
}

bool PracticeController::startDrill(const Recipe &recipe, const QVector<int> &indices)
{
    // Any problem reported by validateRecipe refuses the drill.
    if (!validateRecipe(recipe).isEmpty())
        return false;
    QVector<int> valid;
    // Out-of-range indices are dropped; duplicates and their order are kept.
    for (int i : indices)
        if (i >= 0 && i < m_material.sentences.size())
            valid.push_back(i);
    if (valid.isEmpty())
        return false;
    // Nothing is stopped unless the drill can really start.
    halt();
    m_drill = Drill{recipe, planDrill(recipe), valid};
    startSentenceOfDrill(0);
    return true;
}

void PracticeController::startSentenceOfDrill(int position)
{
    // Expects a running drill and a valid position. Each sentence starts its actions afresh, with
    // the text hidden again.
    m_drill->position = position;
    m_drill->action = 0;
    m_drill->showAll = false;
    m_drill->replaying = false;
    m_current = m_drill->indices[position];
    showCurrent();
    runDrill();
}

// Runs actions from the current one until one has to wait (a play, a gap,
// a dictation) or the drill is over. A loop, not recursion, so a long list of
// silent sentences cannot exhaust the stack.
void PracticeController::runDrill()
{
    while (m_drill) {
        Drill &d = *m_drill;
        showProgress();
        // Moving on is part of the loop, so sentences with nothing to do are passed without
        // waiting.
        if (d.action >= d.plan.size() || d.plan[d.action].kind == DrillAction::Kind::Advance) {
            // After the last sentence, the drill ends as completed.
            if (d.position + 1 >= d.indices.size()) {
                finishDrill(true);
                return;
            }
            d.position += 1;
            d.action = 0;
            d.showAll = false;
            m_current = d.indices[d.position];
            showCurrent();
            continue;
        }
        const DrillAction &a = d.plan[d.action];
        const PracticeSentence *s = sentence();
        switch (a.kind) {
        case DrillAction::Kind::Play:
            if (s && s->hasAudio()) {
                playCurrent(combinedSpeed(a.speed, m_speed), QStringLiteral("listen"));
                if (m_state != PracticeState::Playing)
                    finishDrill(false); // the audio cannot be played: nothing to drill
                return;
            }
            // A Play step on a sentence without sound is skipped.
            break;
        case DrillAction::Kind::Gap: {
            // The gap is measured at the speed the sentence was heard at, so slower plays get
            // longer gaps.
            const double heardAt = combinedSpeed(a.speed, m_speed);
            DrillAction scaled = a;
            scaled.speed = heardAt;
            const std::int32_t units = gapUnits(scaled, s ? s->speechUnits() : 0);
            // A gap of zero units is skipped without starting the clock.
            if (units > 0) {
                setState(PracticeState::Gap);
                // A unit is 10 ms, so 120 units wait 1200 ms.
                m_clock.start(units * 10);
                return;
            }
            break;
        }
        case DrillAction::Kind::Dictation:
            if (s) {
                setState(PracticeState::Dictation);
                m_view.startDictation(*s);
                return;
            }
            break;
        case DrillAction::Kind::ShowText:
            d.showAll = true;
            showCurrent();
            // Long enough to read it through; Right goes on sooner.
            setState(PracticeState::Gap);
            // For example, a sentence of 150 units is shown for 2000 + 150 × 10 × 2 = 5000 ms.
            m_clock.start(kShowTextMs + (s ? s->speechUnits() * 10 * 2 : 0));
            return;
        case DrillAction::Kind::Record:
        case DrillAction::Kind::Shadow:
            if (s && s->hasAudio() && m_takeSteps) {
                // The learner speaks along with the model at its own pace.
                const bool along = a.kind == DrillAction::Kind::Shadow;
                DrillAction limit = a;
                // Recording alone gets a limit scaled by the learner's speed; shadowing is limited
                // at 1.0.
                limit.speed = along ? 1.0 : combinedSpeed(1.0, m_speed);
                setState(PracticeState::Takes);
                // The take's time limit in milliseconds comes from gapUnits at the limit's speed.
                if (m_takeSteps->recordTake(*s, gapUnits(limit, s->speechUnits()) * 10, along)) {
                    if (along)
                        log(QStringLiteral("listen"), 1.0); // the model plays under the take
                    return;
                }
                setState(PracticeState::Idle); // no microphone: the drill goes on without the take
            }
            break;
        case DrillAction::Kind::Compare:
            // Comparing needs no sound of the sentence, only the take steps.
            if (s && m_takeSteps) {
                setState(PracticeState::Takes);
                if (m_takeSteps->compareTake(*s))
                    return;
                setState(PracticeState::Idle); // no take to compare
            }
            break;
        case DrillAction::Kind::Advance:
            break;
        }
        // Reached only by steps that did not wait, so the loop goes straight on to the next one.
        ++d.action;
    }
}

void PracticeController::finishDrill(bool completed)
{
    // Reset first, so showCurrent and showProgress show the learner's hiding level and the plain
    // progress of the material.
    m_drill.reset();
    setState(PracticeState::Idle);
    showCurrent();
    showProgress();
    m_view.drillEnded(completed);
}

void PracticeController::spanEnded()
{
    // Late reports are ignored. For example, an end arriving after stop() or during a dictation's
    // own play finds a state other than Playing.
    if (m_state != PracticeState::Playing)
        return;
    setState(PracticeState::Idle);
    if (!m_drill)
        return;
    // A replay does not use up the action, so it runs again.
    if (m_drill->replaying)
        m_drill->replaying = false; // the interrupted action runs again
    else
        ++m_drill->action;
    runDrill();
}

void PracticeController::gapElapsed()
{
    // A ShowText step's wait also ends here and counts as its action.
    if (m_state != PracticeState::Gap || !m_drill)
        return;
    setState(PracticeState::Idle);
    ++m_drill->action;
    runDrill();
}

void PracticeController::dictationChecked(int score)
{
    if (m_state != PracticeState::Dictation)
        return;
    // Each check is logged with the dictation's playing speed; the state stays Dictation.
    log(QStringLiteral("dictation"), m_playingSpeed, double(score));
}

void PracticeController::dictationFinished()
{
    if (m_state != PracticeState::Dictation)
        return;
    // halt() also stops the engine if the dictation's sentence is still playing.
    halt();
    if (!m_drill)
        return;
    ++m_drill->action;
    runDrill();
}

void PracticeController::takeStepEnded()
{
    if (m_state != PracticeState::Takes)
        return;
    setState(PracticeState::Idle);
    if (!m_drill)
        return;
    ++m_drill->action;
    runDrill();
}

void PracticeController::dictationCancelled()
{
    if (m_state != PracticeState::Dictation)
        return;
    // stop() also ends the drill the dictation belongs to.
    stop();
}

} // namespace orvalen
