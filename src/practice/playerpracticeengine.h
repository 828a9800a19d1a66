// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/practiceports.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace orvalen {

class AudioPlayer;

// The practice engine on the real audio player: a span plays exactly as the
// sentence player and the clip command play a sentence (seek to its start,
// an end limit at its end, a pause at the first position past it), so a
// drill hears the same samples.
class PlayerPracticeEngine final : public QObject, public PracticeEngine {
    Q_OBJECT
public:
    explicit PlayerPracticeEngine(AudioPlayer &player, QObject *parent = nullptr);

    bool playSpan(const QString &audioPath, std::int32_t start, std::int32_t end, double speed) override;
    void pause() override;
    bool resume() override;
    void stop() override;
    void setSpeed(double speed) override;

    bool isPlaying() const { return m_active && !m_paused; }
    // When the span last started began to be heard (the output's latency
    // included); nothing while it has not been heard yet.
    std::optional<std::chrono::steady_clock::time_point> heardFrom() const;

Q_SIGNALS:
    // Before any sound: whoever else plays makes way.
    void aboutToPlay();
    void spanEnded();
    // The sound output went away in the middle of a play; comes before the
    // end of that play is reported.
    void outputLost();

private:
    void onPosition(std::int32_t position);
    void onEnded();

    AudioPlayer &m_player;
    QString m_openPath;
    std::int32_t m_end = 0;
    bool m_active = false;
    bool m_paused = false;
};

// Gaps timed by a QTimer on the thread that owns it.
class TimerPracticeClock final : public QObject, public PracticeClock {
    Q_OBJECT
public:
    explicit TimerPracticeClock(QObject *parent = nullptr);
    void start(int ms) override;
    void cancel() override;
    int remainingMs() const override;

Q_SIGNALS:
    void elapsed();

private:
    QTimer m_timer;
};

} // namespace orvalen
