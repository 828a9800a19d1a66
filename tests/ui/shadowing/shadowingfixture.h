// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "learner/takefile.h"
#include "learner/takestore.h"
#include "scripteddialogs.h"
#include "takes/recordercapture.h"
#include "takes/shadowingplayback.h"
#include "takes/takesession.h"
#include "takes/takework.h"
#include "ui/practice/shadowingpanel.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace orvalen::test {

// Records what the panel asks to play.
class FakePlayback : public ShadowingPlayback {
public:
    void playModel(std::int32_t position) override
    {
        calls << QStringLiteral("model@%1").arg(position);
        heardFrom =
            std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(latency));
    }
    void playFile(const QString &path, std::int32_t position) override
    {
        calls << QStringLiteral("file@%1").arg(position);
        files << path;
    }
    void stopPlayback() override { calls << QStringLiteral("stop"); }
    // The model is heard `latency` seconds after it was asked for.
    std::optional<std::chrono::steady_clock::time_point> modelHeardFrom() const override { return heardFrom; }

    QStringList calls;
    QStringList files;
    double latency = 0.0;
    std::optional<std::chrono::steady_clock::time_point> heardFrom;
};

// A vowel-like take: a harmonic tone at 150 Hz, `seconds` long, at `amplitude`.
TakeAudio voiceLike(double seconds, double amplitude, int rate = 44100);

// A learner database, a takes folder and a model sentence written as a WAV
// file in a temporary folder; the panel over them, and the take session it
// shows (the real microphone, workers and clock), can be made anew, as after
// a restart.
class ShadowingFixture {
public:
    ShadowingFixture();
    ~ShadowingFixture();

    std::unique_ptr<ShadowingPanel> makePanel();
    ShadowingSentence sentence() const;
    QString takesFolder() const { return m_dir.filePath(QStringLiteral("takes")); }
    TakeStore &store() { return *m_store; }
    // The microphone of the panel made last.
    RecorderCapture &capture() { return m_rooms.back()->capture; }

    FakePlayback playback;
    ScriptedDialogs dialogs;

private:
    // One per panel made; all live as long as the fixture.
    struct Room {
        RecorderCapture capture;
        ConcurrentTakeWork work;
        SystemTakeClock clock;
        std::unique_ptr<TakeSession> session;
    };
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    std::unique_ptr<TakeStore> m_store;
    std::vector<std::unique_ptr<Room>> m_rooms;
};

} // namespace orvalen::test
