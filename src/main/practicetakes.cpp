// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "main/practicetakes.h"

#include "learner/learnersettings.h"
#include "learner/takestore.h"
#include "practice/practicecontroller.h"
#include "practice/playerpracticeengine.h"
#include "takes/practicetakehost.h"
#include "takes/recordercapture.h"
#include "takes/takesession.h"
#include "takes/takework.h"
#include "ui/practice/practicewindow.h"
#include "ui/practice/shadowingpanel.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace orvalen {

namespace {
// The preferences key under which the learner's chosen microphone name is kept in the learner
// database.
const QString kMicrophoneKey = QStringLiteral("takes/microphone");
} // namespace

PracticeTakes::PracticeTakes(PlayerPracticeEngine &engine, PracticeWindow &window, std::unique_ptr<TakeStore> store,
                             Dialogs &dialogs, const QString &title, SqliteWrites learner)
    : m_engine(engine), m_window(window), m_store(std::move(store)), m_learner(std::move(learner))
{
    // The capture, the work, the clock and the host are made first because the session below takes
    // references to all of them.
    m_capture = std::make_unique<RecorderCapture>();
    m_work = std::make_unique<ConcurrentTakeWork>();
    m_clock = std::make_unique<SystemTakeClock>();
    // The host's hooks reach the window's controller (stop, end of a take step) and the engine's
    // heardFrom.
    m_host =
        std::make_unique<PracticeTakeHost>(m_engine, *m_store,
                                           PracticeTakeHost::Hooks{[this] { m_window.controller().stop(); },
                                                                   [this] { m_window.controller().takeStepEnded(); },
                                                                   [this] { return m_engine.heardFrom(); }});
    m_session = std::make_unique<TakeSession>(*m_store, *m_capture, *m_work, *m_host, *m_clock);
    // The host and the capture are pointed back at the session only now, once it exists.
    m_host->setSession(m_session.get());
    m_capture->attach(*m_session);
    m_panel = new ShadowingPanel(*m_session, dialogs, title);
    m_microphone = Preferences(m_learner).value(kMicrophoneKey).toString();
    // The saved name with an empty list holds the choice until listMicrophones' worker delivers
    // the real sources.
    m_session->setMicrophones({}, m_microphone); // until the server has answered
    // Each choice the session reports is kept, both in memory for later listings and in the
    // learner's preferences.
    connect(m_session.get(), &TakeSession::microphoneChosen, this, [this](const QString &name) {
        m_microphone = name;
        Preferences(m_learner).setValue(kMicrophoneKey, name);
    });
    // The chooser follows the server: a source plugged in or out, another
    // default chosen in the desktop's settings.
    connect(&m_sources, &SoundSourceWatcher::changed, this, &PracticeTakes::listMicrophones);
    m_sources.start();
    // The first list is asked for at once instead of waiting for a change.
    listMicrophones();
    m_panel->setObjectName(QStringLiteral("takes"));
    m_window.addSidePanel(m_panel, QStringLiteral("我的录音"));

    connect(&m_window, &PracticeWindow::sentenceShown, this,
            [this](const PracticeSentence &s) { m_host->showSentence(s); });
    // Any other key id is ignored.
    connect(&m_window, &PracticeWindow::takeKeyPressed, this, [this](const QString &id) {
        if (id == QLatin1String("record"))
            m_session->toggleRecording();
        else if (id == QLatin1String("playTake"))
            m_session->playTake();
        else if (id == QLatin1String("compare"))
            m_session->compareTake();
    });
    // The engine's play and span-end events reach the host, which steps the take drill along.
    connect(&m_engine, &PlayerPracticeEngine::aboutToPlay, this, [this] { m_host->engineAboutToPlay(); });
    connect(&m_engine, &PlayerPracticeEngine::spanEnded, this, [this] { m_host->engineSpanEnded(); });
    connect(m_session.get(), &TakeSession::recordingChanged, this,
            [this](bool recording) { m_host->recordingChanged(recording); });
    // The record step ends once its take is kept (or refused), so the
    // compare step after it finds it.
    connect(m_session.get(), &TakeSession::takeSettled, this, [this] { m_host->takeSettled(); });
    connect(m_session.get(), &TakeSession::compareEnded, this, [this] { m_host->compareEnded(); });
    // The controller drives its take steps through the host until detach clears it.
    m_window.controller().setTakeSteps(m_host.get());
}

PracticeTakes::~PracticeTakes() = default;

// Called before the window is destroyed. This cuts every connection from the sources, session,
// window and engine to this object and unhooks the controller, so nothing here reaches the window
// afterwards.
void PracticeTakes::detach()
{
    m_detached = true;
    m_host->detach();
    disconnect(&m_sources, nullptr, this, nullptr);
    m_window.controller().setTakeSteps(nullptr);
    disconnect(m_session.get(), nullptr, this, nullptr);
    disconnect(&m_window, nullptr, this, nullptr);
    disconnect(&m_engine, nullptr, this, nullptr);
}

void PracticeTakes::listMicrophones()
{
    // The watcher belongs to this object and is deleted after it reports. listSoundSources runs on
    // the thread pool, so the window's thread never waits on the sound server.
    auto *watcher = new QFutureWatcher<SoundSources>(this);
    connect(watcher, &QFutureWatcher<SoundSources>::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A listing that finishes after detach is dropped.
        if (!m_detached)
            m_session->setMicrophones(watcher->result(), m_microphone);
    });
    watcher->setFuture(QtConcurrent::run(&listSoundSources));
}

} // namespace orvalen
