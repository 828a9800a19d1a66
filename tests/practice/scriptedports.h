// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

// Fakes of the practice controller's ports that write what they are asked
// into one shared log, so a table can state the whole conversation.
#include "practice/practicematerial.h"
#include "practice/practiceports.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace orvalen::test {

// Formats a speed with at most three significant digits and no trailing zeros, so 1.0 logs as "1"
// and 0.75 as "0.75"; every fake uses it, so speeds read alike in all log lines.
inline QString speedText(double s)
{
    return QString::number(s, 'g', 3);
}

class ScriptedEngine final : public PracticeEngine {
public:
    // The log is held by reference and shared with the other fakes, so it must outlive this
    // object.
    explicit ScriptedEngine(QStringList &log) : m_log(log) {}
    bool failNext = false;

    bool playSpan(const QString &path, std::int32_t start, std::int32_t end, double speed) override
    {
        if (failNext) {
            // The flag is cleared first, so only one playSpan fails; a failed span also leaves the
            // engine not playing.
            failNext = false;
            m_log << QStringLiteral("cannot play");
            return false;
        }
        // Only the file's base name goes into the line: a span of 365.sec from 100 to 200 at speed
        // 1 logs "play 365:100-200@1".
        m_log << QStringLiteral("play %1:%2-%3@%4")
                     .arg(QFileInfo(path).baseName())
                     .arg(start)
                     .arg(end)
                     .arg(speedText(speed));
        m_playing = true;
        return true;
    }
    void pause() override { m_log << QStringLiteral("pause"); }
    bool resume() override
    {
        m_log << QStringLiteral("resume");
        return true;
    }
    void stop() override
    {
        // Stop is logged only after a successful playSpan, so stopping an idle engine adds
        // nothing.
        if (m_playing)
            m_log << QStringLiteral("stop");
        m_playing = false;
    }
    void setSpeed(double speed) override { m_log << QStringLiteral("speed %1").arg(speedText(speed)); }

private:
    QStringList &m_log;
    bool m_playing = false;
};

// Time moves only when the test calls advance; fired ends the wait without logging, while cancel
// logs only a wait still running.
class FakeClock final : public PracticeClock {
public:
    explicit FakeClock(QStringList &log) : m_log(log) {}
    void start(int ms) override
    {
        m_log << QStringLiteral("wait %1").arg(ms);
        m_ms = ms;
        // Each start restarts the count from zero.
        m_elapsed = 0;
        m_running = true;
    }
    void cancel() override
    {
        if (m_running)
            m_log << QStringLiteral("cancel");
        m_running = false;
    }
    // Clamped at zero: start(500) then advance(700) gives 0, and a clock that is not running also
    // reports 0.
    int remainingMs() const override { return m_running ? std::max(0, m_ms - m_elapsed) : 0; }
    void advance(int ms) { m_elapsed += ms; }
    void fired() { m_running = false; }

private:
    QStringList &m_log;
    int m_ms = 0;
    int m_elapsed = 0;
    bool m_running = false;
};

class RecordingView final : public PracticeView {
public:
    explicit RecordingView(QStringList &log) : m_log(log) {}
    QString progress;
    PracticeState state = PracticeState::Idle;

    // The line uses course, row and hiding level; the first argument is ignored.
    void showSentence(int, const PracticeSentence &s, HidingLevel level) override
    {
        const QString line = QStringLiteral("show %1:%2 %3").arg(s.course).arg(s.row).arg(int(level));
        // The same sentence at the same level is logged once, so redrawing it leaves the log
        // unchanged.
        if (line != m_lastShown)
            m_log << line;
        m_lastShown = line;
    }
    void showProgress(int k, int n, const QString &step) override
    {
        // trimmed drops the trailing space when step is empty: showProgress(2, 5, "") gives "2/5".
        progress = QStringLiteral("%1/%2 %3").arg(k).arg(n).arg(step).trimmed();
    }
    // State and progress are kept in fields for direct checks rather than logged.
    void showState(PracticeState s) override { state = s; }
    void showSpeed(double speed) override { m_log << QStringLiteral("shows speed %1").arg(speedText(speed)); }
    void startDictation(const PracticeSentence &s) override
    {
        m_log << QStringLiteral("dictation %1:%2").arg(s.course).arg(s.row);
    }
    void drillEnded(bool completed) override
    {
        m_log << (completed ? QStringLiteral("drill done") : QStringLiteral("drill stopped"));
    }
    void showProblem(const QString &) override { m_log << QStringLiteral("problem"); }

private:
    QStringList &m_log;
    QString m_lastShown;
};

class RecordingJournal final : public PracticeJournal {
public:
    explicit RecordingJournal(QStringList &log) : m_log(log) {}
    void record(const PracticeEvent &e) override
    {
        // The line reads kind, course, row and speed, with " =result" appended only when the event
        // carries a result.
        QString line = QStringLiteral("log %1 %2:%3@%4").arg(e.kind, e.course).arg(e.row).arg(speedText(e.speed));
        if (e.result)
            line += QStringLiteral(" =%1").arg(*e.result);
        m_log << line;
        // events keeps the whole event for checks beyond the log line.
        events << e;
    }
    QList<PracticeEvent> events;

private:
    QStringList &m_log;
};

// Takes that record and compare when asked, unless told there is no
// microphone or no take.
class ScriptedTakeSteps final : public PracticeTakeSteps {
public:
    explicit ScriptedTakeSteps(QStringList &log) : m_log(log) {}
    bool recordTake(const PracticeSentence &s, int maxMs, bool whileListening) override
    {
        m_log << QStringLiteral("%1 %2:%3 max %4")
                     .arg(whileListening ? QStringLiteral("shadow") : QStringLiteral("record"), s.course)
                     .arg(s.row)
                     .arg(maxMs);
        // The attempt is logged even when the reply is false.
        return microphone;
    }
    bool compareTake(const PracticeSentence &s) override
    {
        m_log << QStringLiteral("compare %1:%2").arg(s.course).arg(s.row);
        return hasTake;
    }
    void cancelTakeStep() override { m_log << QStringLiteral("cancel take"); }

    bool microphone = true;
    bool hasTake = true;

private:
    QStringList &m_log;
};

} // namespace orvalen::test
