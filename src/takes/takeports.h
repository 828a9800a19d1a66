// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "learner/microphonechoice.h"
#include "learner/takefile.h"
#include "learner/takestore.h"
#include "material/sentencekey.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvalen {

struct Comparison;

// The sentence the learner shadows: its course key, row (for display) and
// id (what its takes belong to), and where its audio is (position units in
// the file).
struct ShadowingSentence {
    QString course;
    int row = 0;
    qint64 id = 0;
    QString audioPath;
    std::int32_t start = 0;
    std::int32_t end = 0;

    SentenceKey key() const { return {course, id}; }
};

// The microphone a take session records from. Its events come back through
// TakeSession::captureLevel/captureFinished/captureRefused; a stop() reports
// the take's end before it returns.
class TakeCapturePort {
public:
    virtual ~TakeCapturePort() = default;
    // `source`: the sound server's name, "" for its default.
    virtual bool start(const QString &source, double maxSeconds, QString *error) = 0;
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
    // Gets the capture ready ahead of a take (a server connection opened
    // on a worker), so the take starts without waiting for it.
    virtual void prepare() {}
};

// What the session reads the time from: a steady clock for lining a take up
// with the model, the calendar for naming and dating takes.
class TakeClock {
public:
    virtual ~TakeClock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
    virtual QDateTime utcNow() const = 0;
};

// What a comparison is made of, and what it came to.
struct CompareJob {
    ShadowingSentence sentence;
    QString takePath;
};
struct CompareOutcome {
    std::shared_ptr<const Comparison> comparison;
    // The take at the model's loudness; empty when it could not be written.
    QString matchedPath;
    QString error;
};

// The slow work of a session, off the window's thread. Each `done` is called
// later on the session's thread, never inside the call that asked.
class TakeWork {
public:
    virtual ~TakeWork() = default;
    // Writes the take to `path` if it holds speech; `done` gets the reason
    // it was not written, empty when it was.
    virtual void keep(const QString &path, const TakeAudio &take, std::function<void(QString)> done) = 0;
    virtual void compare(const CompareJob &job, std::function<void(CompareOutcome)> done) = 0;
    // Analyses the model ahead, so a comparison of it starts from there.
    virtual void prepareModel(const ShadowingSentence &) {}
};

// What the learner sees of a session.
class TakeSessionView {
public:
    virtual ~TakeSessionView() = default;
    // The sentence's takes, newest first, `selected` the one in hand.
    // `canRecord`: the sentence has audio and no take is being recorded.
    virtual void showTakes(const QList<TakeInfo> &takes, std::int64_t selected, bool canRecord) = 0;
    virtual void showMessage(const QString &text) = 0;
    virtual void showRecording(bool recording, bool whileListening) = 0;
    virtual void showLevel(double rmsDb, bool clipping, bool tooQuiet) = 0;
    virtual void showMicrophones(const QList<MicrophoneEntry> &entries, const QString &chosen) = 0;
    virtual void showAnalysing(bool analysing) = 0;
    // Nothing to show: the comparison view hides.
    virtual void showComparison(const std::shared_ptr<const Comparison> &comparison, const ShadowingSentence &sentence,
                                const QString &takePath) = 0;
};

} // namespace orvalen
