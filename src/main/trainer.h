// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/appcontext.h"
#include "app/dialogs.h"
#include "app/settingsstore.h"
#include "player/engine/audioplayer.h"
#include "recorder/mcidevice.h"

#include <QTimer>

#include <memory>

namespace orvalen {

class FrmTruePlayerView;
class PracticeLauncher;
class FrmTrueRecorderView;
class Recorder;
class RecorderBar;
class SentencePlayer;
class frmTrue;

// The whole program in one place: the main window with the audio player
// component, the sentence player, the recorder device with its bar and
// commands, and the one-second timer, wired to the window's controls, menu
// and load and closing sequences.
class Trainer {
public:
    // component: the audio player component; empty gives the sound device,
    // or the silent clock on a machine without sound output.
    Trainer(AppContext &app, Dialogs &dialogs, SettingsStore settings, std::unique_ptr<AudioPlayer> component = {},
            std::unique_ptr<MciDevice> device = {});
    ~Trainer();

    // Runs the window's load sequence and shows it centred. Once the window
    // has been painted, a machine without sound output is told to the learner
    // (once), the course files' indexes are read ahead and the practice
    // window's start-up runs.
    void start();

    frmTrue &window() { return *m_window; }
    SentencePlayer &player() { return *m_player; }
    Recorder &recorder() { return *m_recorder; }
    AudioPlayer &audioPlayer() { return *m_component; }
    MciDevice &MM() { return *m_device; }
    PracticeLauncher &practice() { return *m_practice; }

private:
    void connectPlayer();
    void connectRecorder();

    Dialogs &m_dialogs;
    // Order matters: the window goes last, after everything that points into it.
    std::unique_ptr<frmTrue> m_window;
    std::unique_ptr<AudioPlayer> m_component;
    std::unique_ptr<FrmTruePlayerView> m_playerView;
    std::unique_ptr<SentencePlayer> m_player;
    // After the component: it pauses the component and goes before it.
    std::unique_ptr<PracticeLauncher> m_practice;
    std::unique_ptr<MciDevice> m_device;
    std::unique_ptr<FrmTrueRecorderView> m_recorderView;
    std::unique_ptr<Recorder> m_recorder;
    QTimer m_timer1;
};

} // namespace orvalen
