// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "takes/practicetakehost.h"

#include "learner/takestore.h"
#include "player/engine/positionunits.h"
#include "takes/takesession.h"

#include <QTimer>

#include <algorithm>

namespace orvalen {

PracticeTakeHost::PracticeTakeHost(PracticeEngine &engine, TakeStore &store, Hooks hooks)
    : m_engine(engine), m_store(store), m_hooks(std::move(hooks))
{}

void PracticeTakeHost::showSentence(const PracticeSentence &sentence)
{
    m_sentence = sentence;
    // The model is the speech with its margins, as the practice window plays it.
    if (m_session)
        m_session->setSentence({sentence.course, sentence.row, sentence.id, sentence.audioPath, sentence.heard().start,
                                sentence.heard().end});
}

void PracticeTakeHost::detach()
{
    m_step = Step::None;
    m_detached = true;
}

bool PracticeTakeHost::recordTake(const PracticeSentence &sentence, int maxMs, bool whileListening)
{
    if (!m_session || m_recording || sentence.key() != m_sentence.key())
        return false;
    m_session->setTakeLimit({0.0, maxMs / 1000.0});
    m_step = Step::Record;
    if (whileListening)
        m_session->recordWhileListening();
    else
        m_session->toggleRecording();
    m_session->setTakeLimit({});
    if (!m_recording)
        m_step = Step::None; // no microphone: the session has said why
    return m_recording;
}

bool PracticeTakeHost::compareTake(const PracticeSentence &sentence)
{
    if (!m_session || sentence.key() != m_sentence.key() || !m_store.lastTake(sentence.key()))
        return false;
    m_step = Step::Compare;
    m_session->compareTake();
    return m_step == Step::Compare;
}

void PracticeTakeHost::cancelTakeStep()
{
    const Step step = m_step;
    m_step = Step::None;
    if (!m_session)
        return;
    if (step == Step::Record && m_recording)
        m_session->toggleRecording(); // keeps what was said so far, as a stop by hand does
    else if (step != Step::None) {
        m_session->stopPlaying(); // the comparison, or the model played on after the take
        stopPlayback();
    }
}

void PracticeTakeHost::endStep(Step step)
{
    if (m_detached || m_step != step)
        return;
    m_step = Step::None;
    if (m_hooks.stepEnded)
        m_hooks.stepEnded();
}

void PracticeTakeHost::playModel(std::int32_t position)
{
    const HeardSpan model = m_sentence.heard();
    play(m_sentence.audioPath, std::clamp(position, model.start, model.end), model.end);
}

void PracticeTakeHost::playFile(const QString &path, std::int32_t position)
{
    // To the file's end: the engine reports it as the span's end.
    play(path, std::max(0, position), std::int32_t(kMaxPosition));
    // Garbage, an empty file, a header claiming days of sound: the engine
    // would not open it, and the learner hears why nothing plays.
    if (!m_waiting && !path.isEmpty() && m_session)
        m_session->showProblem(QStringLiteral("这遍录音无法播放，文件可能已损坏。"));
}

std::optional<std::chrono::steady_clock::time_point> PracticeTakeHost::modelHeardFrom() const
{
    return m_hooks.heardFrom ? m_hooks.heardFrom() : std::nullopt;
}

void PracticeTakeHost::stopPlayback()
{
    m_waiting = false;
    m_engine.stop();
}

void PracticeTakeHost::play(const QString &path, std::int32_t start, std::int32_t end)
{
    // The learner's own play ends a drill; a drill's compare step is the drill.
    if (m_step == Step::None && m_hooks.stopDrill)
        m_hooks.stopDrill();
    m_starting = true;
    const bool playing = !path.isEmpty() && m_engine.playSpan(path, start, end, 1.0);
    m_starting = false;
    m_waiting = playing;
    // Nothing to wait for: the session goes on (a comparison to the take)
    // once this call has returned, as after an end.
    if (!playing && m_session)
        QTimer::singleShot(0, m_session, &TakeSession::playbackFinished);
}

void PracticeTakeHost::engineAboutToPlay()
{
    // Anything else the engine starts (a drill, Space) ends what the session
    // waited for; it must not take that sentence's end for its own.
    if (!m_starting)
        m_waiting = false;
}

void PracticeTakeHost::engineSpanEnded()
{
    if (!m_waiting || m_detached)
        return;
    m_waiting = false;
    if (m_session)
        m_session->playbackFinished();
}

} // namespace orvalen
