// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "practice/playerpracticeengine.h"

#include "player/engine/audioplayer.h"

#include <algorithm>

namespace orvalen {

PlayerPracticeEngine::PlayerPracticeEngine(AudioPlayer &player, QObject *parent) : QObject(parent), m_player(player)
{
    connect(&m_player, &AudioComponent::PositionChanged, this, &PlayerPracticeEngine::onPosition);
    connect(&m_player, &AudioComponent::PlaybackEnded, this, &PlayerPracticeEngine::onEnded);
    connect(&m_player, &AudioComponent::OutputLost, this, &PlayerPracticeEngine::outputLost);
}

std::optional<std::chrono::steady_clock::time_point> PlayerPracticeEngine::heardFrom() const
{
    return m_player.runHeardFrom();
}

bool PlayerPracticeEngine::playSpan(const QString &audioPath, std::int32_t start, std::int32_t end, double speed)
{
    m_active = false;
    Q_EMIT aboutToPlay();
    if (audioPath != m_openPath || !m_player.isOpen()) {
        m_openPath.clear();
        if (!m_player.Open(audioPath))
            return false;
        m_openPath = audioPath;
    } else {
        m_player.Pause();
    }
    if (!m_player.setSpeed(speed))
        return false;
    m_end = end;
    m_player.setEndLimit(end);
    // Sought before Play, so the sentence is heard from its first sample.
    if (!m_player.Seek(start) || !m_player.Play())
        return false;
    m_active = true;
    m_paused = false;
    return true;
}

void PlayerPracticeEngine::pause()
{
    if (!m_active)
        return;
    m_player.Pause();
    m_paused = true;
}

bool PlayerPracticeEngine::resume()
{
    if (!m_active)
        return false;
    Q_EMIT aboutToPlay();
    m_player.setEndLimit(m_end);
    m_paused = !m_player.Play();
    return !m_paused;
}

void PlayerPracticeEngine::stop()
{
    // Pause, not Stop: the file stays open for the next sentence, and no end
    // of playback is reported for a span nobody waits for any more.
    m_active = false;
    m_paused = false;
    if (m_player.state() == AudioPlayer::State::Playing)
        m_player.Pause();
}

void PlayerPracticeEngine::setSpeed(double speed)
{
    m_player.setSpeed(speed);
}

void PlayerPracticeEngine::onPosition(std::int32_t position)
{
    if (!m_active || position <= m_end)
        return;
    m_player.Pause();
    m_active = false;
    Q_EMIT spanEnded();
}

void PlayerPracticeEngine::onEnded()
{
    // The file ended before the span did: the span is over all the same.
    if (!m_active)
        return;
    m_active = false;
    Q_EMIT spanEnded();
}

TimerPracticeClock::TimerPracticeClock(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TimerPracticeClock::elapsed);
}

void TimerPracticeClock::start(int ms)
{
    m_timer.start(std::max(0, ms));
}

void TimerPracticeClock::cancel()
{
    m_timer.stop();
}

int TimerPracticeClock::remainingMs() const
{
    return m_timer.isActive() ? std::max(0, m_timer.remainingTime()) : 0;
}

} // namespace orvalen
