// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "takes/takework.h"

#include "analysis/comparison.h"
#include "analysis/loudness.h"
#include "learner/takeverdict.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace orvalen {

namespace {

TakeAudio toPcm(const MonoSignal &signal)
{
    TakeAudio audio;
    audio.sampleRate = signal.sampleRate;
    audio.channels = 1;
    audio.samples.reserve(signal.samples.size());
    for (float s : signal.samples)
        audio.samples.push_back(std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)));
    return audio;
}

// Calls `done` with the future's result on `context`'s thread once it is there.
template<typename T, typename Done>
void whenDone(QObject *context, const QFuture<T> &future, Done done)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, done = std::move(done)]() {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(future);
}

} // namespace

ConcurrentTakeWork::ConcurrentTakeWork(QObject *parent) : QObject(parent) {}

ConcurrentTakeWork::~ConcurrentTakeWork() = default;

void ConcurrentTakeWork::keep(const QString &path, const TakeAudio &take, std::function<void(QString)> done)
{
    // Whether it holds speech is found on the worker too: a take of silence
    // is never written.
    whenDone(this, QtConcurrent::run([path, take]() {
                 if (!takeHasSpeech(take))
                     return refusalMessage(TakeRefusal::NoSpeech);
                 QString error;
                 return writeTakeFile(path, take, &error) ? QString() : error;
             }),
             std::move(done));
}

QFuture<ConcurrentTakeWork::PreparedModel> ConcurrentTakeWork::modelOf(const ShadowingSentence &sentence)
{
    const QString key = QStringLiteral("%1|%2|%3").arg(sentence.audioPath).arg(sentence.start).arg(sentence.end);
    // A model that could not be read is tried again: the file may be back.
    const bool failed = m_model.isFinished() && !m_model.isCanceled() && !m_model.result().model;
    if (key != m_modelKey || m_model.isCanceled() || failed) {
        m_modelKey = key;
        m_model = QtConcurrent::run([sentence]() {
            PreparedModel prepared;
            auto model = decodeMono(sentence.audioPath, sentence.start, sentence.end, &prepared.error);
            if (model)
                prepared.model = std::make_shared<const AnalysedModel>(analyseModel(std::move(*model)));
            return prepared;
        });
        whenDone(this, m_model, [this](const PreparedModel &) {
            if (m_next && !m_model.isRunning()) {
                const ShadowingSentence next = *m_next;
                m_next.reset();
                modelOf(next);
            }
        });
    }
    return m_model;
}

void ConcurrentTakeWork::prepareModel(const ShadowingSentence &sentence)
{
    // The learner may step through many sentences quickly: one model is
    // analysed ahead at a time, and of those chosen meanwhile only the last
    // follows, so the workers are never queued up with models nobody waits for.
    if (m_model.isRunning()) {
        m_next = sentence;
        return;
    }
    m_next.reset();
    modelOf(sentence);
}

void ConcurrentTakeWork::compare(const CompareJob &job, std::function<void(CompareOutcome)> done)
{
    const QString matchedPath = m_scratch.filePath(QStringLiteral("matched-%1.wav").arg(++m_copies));
    // Decoding the take, the analysis and the level-matched copy all happen
    // on a worker; the copy is the take with the gain applied, so any player
    // plays it at the model's loudness.
    auto compared =
        modelOf(job.sentence).then(QtFuture::Launch::Async, [job, matchedPath](const PreparedModel &prepared) {
            CompareOutcome outcome;
            outcome.error = prepared.error;
            if (!prepared.model)
                return outcome;
            auto take = decodeMono(job.takePath, 0, -1, &outcome.error);
            if (!take)
                return outcome;
            auto comparison = std::make_shared<Comparison>(compareWithModel(*prepared.model, std::move(*take)));
            MonoSignal matched = comparison->take;
            applyGainDb(matched, comparison->gainDb);
            if (writeTakeFile(matchedPath, toPcm(matched), &outcome.error))
                outcome.matchedPath = matchedPath;
            outcome.comparison = std::move(comparison);
            return outcome;
        });
    whenDone(this, compared, std::move(done));
}

} // namespace orvalen
