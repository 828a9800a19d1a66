// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

// Scripted ports of a take session for transcript tests: each writes what
// it is asked into a shared log, and the workers hold their jobs until the
// test answers them.
#include "analysis/comparison.h"
#include "learner/takestore.h"
#include "takes/takesession.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <deque>
#include <functional>

namespace orvalen::test {

inline TakeAudio takeOf(double seconds)
{
    TakeAudio take;
    take.sampleRate = 1000;
    take.samples.assign(std::size_t(seconds * take.sampleRate), 100);
    return take;
}

inline QString secondsText(std::int64_t ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

// A steady clock moved by hand, and a calendar that moves with it.
class FakeClock : public TakeClock {
public:
    std::chrono::steady_clock::time_point now() const override { return m_now; }
    QDateTime utcNow() const override
    {
        return QDateTime(QDate(2026, 12, 13), QTime(20, 0), QTimeZone::utc())
            .addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(m_now.time_since_epoch()).count());
    }
    void advance(int ms) { m_now += std::chrono::milliseconds(ms); }

private:
    std::chrono::steady_clock::time_point m_now{std::chrono::hours(1)};
};

// Names a path as the log shows it: the take's id in the store, or what else it is.
using PathNames = std::function<QString(const QString &)>;

class ScriptedCapture : public TakeCapturePort {
public:
    explicit ScriptedCapture(QStringList &log) : m_log(log) {}
    bool start(const QString &source, double maxSeconds, QString *error) override
    {
        m_log << QStringLiteral("capture %1 max %2")
                     .arg(source.isEmpty() ? QStringLiteral("default") : source)
                     .arg(maxSeconds);
        if (!microphone) {
            *error = QStringLiteral("没有找到麦克风");
            return false;
        }
        recording = true;
        return true;
    }
    // As the recorder does: the take's end is reported inside stop().
    void stop() override
    {
        m_log << QStringLiteral("capture stop");
        end();
    }
    bool isRecording() const override { return recording; }
    void prepare() override { m_log << QStringLiteral("prepare capture"); }
    void end()
    {
        recording = false;
        session->captureFinished(takeOf(seconds));
    }

    TakeSession *session = nullptr;
    bool recording = false;
    bool microphone = true;
    double seconds = 1.5; // what the next take holds

private:
    QStringList &m_log;
};

// Holds each job until the row answers it.
class ScriptedWork : public TakeWork {
public:
    ScriptedWork(QStringList &log, PathNames names) : m_log(log), m_names(std::move(names)) {}
    void keep(const QString &path, const TakeAudio &take, std::function<void(QString)> done) override
    {
        m_log << QStringLiteral("keep %1 s").arg(secondsText(take.lengthMs()));
        keeps.push_back({path, std::move(done)});
    }
    void compare(const CompareJob &job, std::function<void(CompareOutcome)> done) override
    {
        m_log << QStringLiteral("compare %1 with %2").arg(m_names(job.takePath)).arg(job.sentence.id);
        compares.push_back(std::move(done));
    }
    void prepareModel(const ShadowingSentence &sentence) override
    {
        m_log << QStringLiteral("analyse model %1").arg(sentence.id);
    }

    // The first job kept waiting ends: written (a file made where it was
    // to go), or not, for `why`.
    bool answerKeep(const QString &why)
    {
        if (keeps.empty())
            return false;
        const Keep keep = keeps.front();
        keeps.pop_front();
        if (why.isEmpty()) {
            QFile file(keep.path);
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
        keep.done(why);
        return true;
    }
    // The first comparison waiting ends: made (the take to be raised 3 dB,
    // its copy at `matchedPath`), or not, for `why`.
    bool answerCompare(const QString &matchedPath, const QString &why = QString())
    {
        if (compares.empty())
            return false;
        CompareOutcome outcome;
        if (why.isEmpty()) {
            auto comparison = std::make_shared<Comparison>();
            comparison->gainDb = 3.0;
            outcome.comparison = comparison;
            outcome.matchedPath = matchedPath;
        } else {
            outcome.error = why;
        }
        const auto done = compares.front();
        compares.pop_front();
        done(outcome);
        return true;
    }

    struct Keep {
        QString path;
        std::function<void(QString)> done;
    };
    std::deque<Keep> keeps;
    std::deque<std::function<void(CompareOutcome)>> compares;

private:
    QStringList &m_log;
    PathNames m_names;
};

class ScriptedPlayback : public ShadowingPlayback {
public:
    ScriptedPlayback(QStringList &log, PathNames names) : m_log(log), m_names(std::move(names)) {}
    void playModel(std::int32_t position) override { m_log << QStringLiteral("play model@%1").arg(position); }
    void playFile(const QString &path, std::int32_t position) override
    {
        m_log << QStringLiteral("play %1@%2").arg(m_names(path)).arg(position);
    }
    void stopPlayback() override { m_log << QStringLiteral("stop"); }
    std::optional<std::chrono::steady_clock::time_point> modelHeardFrom() const override { return heardFrom; }

    std::optional<std::chrono::steady_clock::time_point> heardFrom;

private:
    QStringList &m_log;
    PathNames m_names;
};

class RecordingView : public TakeSessionView {
public:
    explicit RecordingView(QStringList &log) : m_log(log) {}
    void showTakes(const QList<TakeInfo> &takes, std::int64_t selected, bool hasAudio) override
    {
        QStringList listed;
        for (const TakeInfo &t : takes)
            listed << QStringLiteral("#%1 %2%3%4")
                          .arg(t.id)
                          .arg(secondsText(t.lengthMs))
                          .arg(t.starred ? QStringLiteral("★") : QString())
                          .arg(t.missing ? QStringLiteral(" gone") : QString());
        m_log << QStringLiteral("list [%1] #%2%3")
                     .arg(listed.join(QStringLiteral(", ")))
                     .arg(selected)
                     .arg(hasAudio ? QString() : QStringLiteral(" no audio"));
    }
    // An empty message clears the line; only what the learner reads is logged.
    void showMessage(const QString &text) override
    {
        if (!text.isEmpty())
            m_log << QStringLiteral("say ") + text;
    }
    void showRecording(bool recording, bool whileListening) override
    {
        m_log << (recording
                      ? (whileListening ? QStringLiteral("recording under the model") : QStringLiteral("recording"))
                      : QStringLiteral("recording off"));
    }
    void showLevel(double, bool, bool) override {}
    void showMicrophones(const QList<MicrophoneEntry> &entries, const QString &chosen) override
    {
        m_log << QStringLiteral("microphones %1, chosen '%2'").arg(entries.size()).arg(chosen);
    }
    void showAnalysing(bool analysing) override
    {
        m_log << (analysing ? QStringLiteral("analysing") : QStringLiteral("analysed"));
    }
    void showComparison(const std::shared_ptr<const Comparison> &comparison, const ShadowingSentence &sentence,
                        const QString &) override
    {
        if (comparison)
            m_log << QStringLiteral("comparison of %1").arg(sentence.id);
    }

private:
    QStringList &m_log;
};

} // namespace orvalen::test
