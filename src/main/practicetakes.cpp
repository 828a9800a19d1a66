// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "main/practicetakes.h"

#include "learner/learnersettings.h"
#include "learner/takestore.h"
#include "player/engine/positionunits.h"
#include "practice/practicecontroller.h"
#include "practice/playerpracticeengine.h"
#include "ui/practice/practicewindow.h"
#include "ui/practice/shadowingpanel.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace orvalen {

namespace {
const QString kMicrophoneKey = QStringLiteral("takes/microphone");
} // namespace

PracticeTakes::PracticeTakes(PlayerPracticeEngine &engine, PracticeWindow &window, std::unique_ptr<TakeStore> store,
                             Dialogs &dialogs, const QString &title, QSqlDatabase learner)
    : m_engine(engine), m_window(window), m_store(std::move(store)), m_learner(std::move(learner))
{
    m_panel = new ShadowingPanel(m_store.get(), this, dialogs, title);
    m_microphone = Preferences(m_learner).value(kMicrophoneKey).toString();
    m_panel->setMicrophones({}, m_microphone); // until the server has answered
    connect(m_panel, &ShadowingPanel::microphoneChosen, this, [this](const QString &name) {
        m_microphone = name;
        Preferences(m_learner).setValue(kMicrophoneKey, name);
    });
    // The chooser follows the server: a source plugged in or out, another
    // default chosen in the desktop's settings.
    connect(&m_sources, &SoundSourceWatcher::changed, this, &PracticeTakes::listMicrophones);
    m_sources.start();
    listMicrophones();
    m_panel->setObjectName(QStringLiteral("takes"));
    m_window.addSidePanel(m_panel, QStringLiteral("我的录音"));

    connect(&m_window, &PracticeWindow::sentenceShown, this, [this](const PracticeSentence &s) {
        m_sentence = s;
        // The model is the speech with its margins, as the practice window plays it.
        m_panel->setSentence({s.course, s.row, s.id, s.audioPath, s.heard().start, s.heard().end});
    });
    connect(&m_window, &PracticeWindow::takeKeyPressed, this, [this](const QString &id) {
        if (id == QLatin1String("record"))
            m_panel->toggleRecording();
        else if (id == QLatin1String("playTake"))
            m_panel->playLastTake();
        else if (id == QLatin1String("compare"))
            m_panel->compareTake();
    });
    // Anything else the engine starts (a drill, Space) ends what the panel
    // waited for; it must not take that sentence's end for its own.
    connect(&m_engine, &PlayerPracticeEngine::aboutToPlay, this, [this] {
        if (!m_starting)
            m_waiting = false;
    });
    connect(&m_engine, &PlayerPracticeEngine::spanEnded, this, &PracticeTakes::spanEnded);
    connect(m_panel, &ShadowingPanel::recordingChanged, this, [this](bool recording) {
        m_recording = recording;
    });
    // The record step ends once its take is kept (or refused), so the
    // compare step after it finds it.
    connect(m_panel, &ShadowingPanel::takeSettled, this, [this] { endStep(Step::Record); });
    connect(m_panel, &ShadowingPanel::compareEnded, this, [this] { endStep(Step::Compare); });
    m_window.controller().setTakeSteps(this);
}

PracticeTakes::~PracticeTakes() = default;

void PracticeTakes::detach()
{
    m_step = Step::None;
    m_detached = true;
    disconnect(&m_sources, nullptr, this, nullptr);
    m_window.controller().setTakeSteps(nullptr);
    disconnect(m_panel, nullptr, this, nullptr);
    disconnect(&m_window, nullptr, this, nullptr);
    disconnect(&m_engine, nullptr, this, nullptr);
}

bool PracticeTakes::recordTake(const PracticeSentence &sentence, int maxMs, bool whileListening)
{
    if (m_recording || sentence.key() != m_sentence.key())
        return false;
    m_panel->setTakeLimit({0.0, maxMs / 1000.0});
    m_step = Step::Record;
    if (whileListening)
        m_panel->recordWhileListening();
    else
        m_panel->toggleRecording();
    m_panel->setTakeLimit({});
    if (!m_recording)
        m_step = Step::None; // no microphone: the panel has said why
    return m_recording;
}

bool PracticeTakes::compareTake(const PracticeSentence &sentence)
{
    if (sentence.key() != m_sentence.key() || !m_store->lastTake(sentence.key()))
        return false;
    m_step = Step::Compare;
    m_panel->compareTake();
    return m_step == Step::Compare;
}

void PracticeTakes::cancelTakeStep()
{
    const Step step = m_step;
    m_step = Step::None;
    if (step == Step::Record && m_recording)
        m_panel->toggleRecording(); // keeps what was said so far, as a stop by hand does
    else if (step != Step::None) {
        m_panel->stopPlaying(); // the comparison, or the model played on after the take
        stopPlayback();
    }
}

void PracticeTakes::endStep(Step step)
{
    if (m_step != step)
        return;
    m_step = Step::None;
    m_window.controller().takeStepEnded();
}

void PracticeTakes::listMicrophones()
{
    auto *watcher = new QFutureWatcher<SoundSources>(this);
    connect(watcher, &QFutureWatcher<SoundSources>::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (!m_detached)
            m_panel->setMicrophones(watcher->result(), m_microphone);
    });
    watcher->setFuture(QtConcurrent::run(&listSoundSources));
}

void PracticeTakes::playModel(std::int32_t position)
{
    const HeardSpan model = m_sentence.heard();
    play(m_sentence.audioPath, std::clamp(position, model.start, model.end), model.end);
}

void PracticeTakes::playFile(const QString &path, std::int32_t position)
{
    // To the file's end: the engine reports it as the span's end.
    play(path, std::max(0, position), std::int32_t(kMaxPosition));
    // Garbage, an empty file, a header claiming days of sound: the engine
    // would not open it, and the learner hears why nothing plays.
    if (!m_waiting && !path.isEmpty())
        m_panel->showMessage(QStringLiteral("这遍录音无法播放，文件可能已损坏。"));
}

std::optional<std::chrono::steady_clock::time_point> PracticeTakes::modelHeardFrom() const
{
    return m_engine.heardFrom();
}

void PracticeTakes::stopPlayback()
{
    m_waiting = false;
    m_engine.stop();
}

void PracticeTakes::play(const QString &path, std::int32_t start, std::int32_t end)
{
    // The learner's own play ends a drill; a drill's compare step is the drill.
    if (m_step == Step::None)
        m_window.controller().stop();
    m_starting = true;
    const bool playing = !path.isEmpty() && m_engine.playSpan(path, start, end, 1.0);
    m_starting = false;
    m_waiting = playing;
    // Nothing to wait for: the panel goes on (a comparison to the take)
    // once this call has returned, as after an end.
    if (!playing)
        QTimer::singleShot(0, m_panel, &ShadowingPanel::playbackFinished);
}

void PracticeTakes::spanEnded()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_panel->playbackFinished();
}

} // namespace orvalen
