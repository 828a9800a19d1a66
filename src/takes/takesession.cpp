// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "takes/takesession.h"

#include "analysis/comparison.h"
#include "learner/takechoice.h"
#include "learner/takeverdict.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace orvalen {

// The five ports are held by reference, so each must outlive the session; nothing is shown until
// setView attaches a view.
TakeSession::TakeSession(TakeStore &store, TakeCapturePort &capture, TakeWork &work, ShadowingPlayback &playback,
                         const TakeClock &clock, QObject *parent)
    : QObject(parent), m_store(store), m_capture(capture), m_work(work), m_playback(playback), m_clock(clock)
{}

TakeSession::~TakeSession() = default;

void TakeSession::setView(TakeSessionView *view)
{
    // Attaching a view pushes the microphone list and the takes at once, so a view set after
    // setMicrophones or setSentence still shows the current state; a null view detaches, and every
    // later show call is skipped.
    m_view = view;
    if (!m_view)
        return;
    m_view->showMicrophones(microphoneEntries(m_sources, m_chosenMicrophone), m_chosenMicrophone);
    refresh();
}

void TakeSession::message(const QString &text)
{
    if (m_view)
        m_view->showMessage(text);
}

void TakeSession::setSentence(const ShadowingSentence &sentence)
{
    if (m_capture.isRecording())
        stopRecordingByHand(); // the learner moved on: the model under it stops too
    m_sentence = sentence;
    if (m_view) {
        // The previous sentence's comparison is cleared with an empty take path, and any message
        // it left is wiped.
        m_view->showComparison(nullptr, sentence, QString());
        m_view->showMessage(QString());
    }
    // Rereads the takes under the new sentence's key and chooses a selection among them before any
    // model work is asked for.
    refresh();
    // The first take and the first comparison of it start from a capture
    // already connected and a model already analysed.
    if (!sentence.audioPath.isEmpty()) {
        m_capture.prepare();
        m_work.prepareModel(sentence);
    }
}

void TakeSession::setMicrophones(const SoundSources &sources, const QString &chosen)
{
    // Kept so that a view attached later and each startRecording can use them.
    m_sources = sources;
    m_chosenMicrophone = chosen;
    if (m_view)
        m_view->showMicrophones(microphoneEntries(sources, chosen), chosen);
}

void TakeSession::chooseMicrophone(const QString &name)
{
    // The view is not redrawn here; the choice reaches the capture at the next startRecording,
    // through microphoneToUse.
    m_chosenMicrophone = name;
    Q_EMIT microphoneChosen(name);
}

QList<TakeInfo> TakeSession::takes() const
{
    // A sentence with an empty course is not looked up in the store: its list is empty.
    return m_sentence.course.isEmpty() ? QList<TakeInfo>{} : m_store.takes(m_sentence.key());
}

void TakeSession::refresh(std::int64_t justKept)
{
    const QList<TakeInfo> listed = takes();
    // takeToSelect picks the selection from the fresh list, given the old one and justKept; 0
    // means no take was just kept, and only keepTakeOf passes a real id.
    m_selected = takeToSelect(listed, m_selected, justKept);
    if (m_view)
        m_view->showTakes(listed, m_selected, !m_sentence.audioPath.isEmpty());
}

void TakeSession::toggleRecording()
{
    // A press while recording stops whichever kind of take is under way, alone or under the model.
    if (m_capture.isRecording())
        stopRecordingByHand();
    else
        startRecording(false);
}

void TakeSession::recordWhileListening()
{
    if (m_capture.isRecording())
        stopRecordingByHand();
    else
        startRecording(true);
}

void TakeSession::stopRecordingByHand()
{
    m_stoppingByHand = true; // the capture's end comes inside stop()
    m_capture.stop();
    // Reset right after stop(): a recordingEnded that comes later, from a take ending by itself,
    // sees false and lets the model play on.
    m_stoppingByHand = false;
}

void TakeSession::setPlaying(Playing playing)
{
    const bool modelWasUnderTake = m_playing == Playing::ModelUnderTake;
    m_playing = playing;
    // Leaving ModelUnderTake is the model's half of a take under the model; it settles only when
    // m_underModel also reports the model ended.
    if (modelWasUnderTake && playing != Playing::ModelUnderTake && m_underModel.modelEnded())
        settle();
}

void TakeSession::takeDone()
{
    // The take's half: together with setPlaying, takeSettled goes out once m_underModel reports
    // both halves done, whichever ends last.
    if (m_underModel.takeDone())
        settle();
}

void TakeSession::settle()
{
    // Never from inside a call of the host's: it may start a comparison.
    // A take started meanwhile is not the one settled.
    const int take = m_takeCount;
    // A zero timer puts takeSettled after the current call returns; the captured count drops it if
    // another take has started since, e.g. take 3 queued, take 4 begun: 3 != 4, nothing emitted.
    QTimer::singleShot(0, this, [this, take] {
        if (take == m_takeCount)
            Q_EMIT takeSettled();
    });
}

void TakeSession::stopPlaying()
{
    // Nothing of this session's is playing, so the host's playback is left alone.
    if (m_playing == Playing::Nothing)
        return;
    m_playback.stopPlayback();
    setPlaying(Playing::Nothing);
}

void TakeSession::startRecording(bool whileListening)
{
    if (m_sentence.audioPath.isEmpty())
        return;
    // Whatever this session had playing, a take or a comparison, stops before the microphone
    // opens; setPlaying may queue a settle for a take still under the model.
    m_playback.stopPlayback();
    setPlaying(Playing::Nothing);
    // Raised after setPlaying, so a settle queued just above carries the old count and is dropped
    // as stale.
    ++m_takeCount;
    // Saved so captureFinished keeps the take under the sentence it was recorded for, whatever is
    // on show by then.
    m_recordingFor = m_sentence;
    QString error;
    // start and end are taken as hundredths of a second: start 250, end 730 give 4.8 s of model,
    // from which maxSeconds and m_limit set the take's cap.
    const double modelSeconds = double(m_sentence.end - m_sentence.start) / 100.0;
    if (!m_capture.start(microphoneToUse(m_chosenMicrophone, m_sources),
                         TakeRecorder::maxSeconds(modelSeconds, m_limit), &error)) {
        message(error);
        return;
    }
    m_listening = whileListening;
    // When capture began; captureFinished compares it with when the model was heard, to cut the
    // take's lead.
    m_recordingFrom = m_clock.now();
    m_underModel.start(whileListening);
    if (m_view)
        m_view->showRecording(true, whileListening);
    if (whileListening) {
        // Set directly: the state was just set to Nothing, so going through setPlaying could
        // settle nothing.
        m_playing = Playing::ModelUnderTake;
        // The model plays from the sentence's start, the same position a comparison uses.
        m_playback.playModel(m_sentence.start);
        message(QStringLiteral("原声开始播放，跟着说……"));
    } else {
        message(QStringLiteral("正在录音……说完停一下会自动结束。"));
    }
    Q_EMIT recordingChanged(true);
}

void TakeSession::recordingEnded()
{
    if (m_view)
        m_view->showRecording(false, false);
    // A take that stopped by itself lets the model play to its end; a stop
    // by hand stops both.
    if (m_underModel.recordingEnded(m_stoppingByHand)) {
        m_playback.stopPlayback();
        m_playing = Playing::Nothing;
    }
    message(QString());
    m_capture.prepare(); // the next take starts as quickly as this one did
    Q_EMIT recordingChanged(false);
}

void TakeSession::captureLevel(double rmsDb, bool clipping, bool tooQuiet)
{
    if (m_view)
        m_view->showLevel(rmsDb, clipping, tooQuiet);
}

void TakeSession::captureRefused(const QString &why)
{
    // Order matters: recordingEnded clears the message, so the reason is shown after it, and only
    // then is the take's half done.
    recordingEnded();
    message(why);
    takeDone();
}

void TakeSession::captureFinished(TakeAudio take)
{
    recordingEnded();
    // The learner follows what they hear, which comes out of the device
    // later than it was asked for: the take's start before that is cut.
    double trimSeconds = 0.0;
    // Only for a take recorded under the model, and only when the model was heard after capture
    // began; otherwise nothing is cut.
    if (const auto heard = m_playback.modelHeardFrom(); m_listening && heard && *heard > m_recordingFrom)
        trimSeconds = std::chrono::duration<double>(*heard - m_recordingFrom).count();
    // Samples are interleaved, so frames times channels: 0.12 s at 48000 Hz stereo is 5760 frames,
    // 11520 samples; the cap keeps erase inside the buffer.
    const auto lead = std::min(take.samples.size(),
                               std::size_t(std::lround(trimSeconds * take.sampleRate)) * std::size_t(take.channels));
    take.samples.erase(take.samples.begin(), take.samples.begin() + std::ptrdiff_t(lead));
    // What is left after the cut must last kMinTakeSeconds; a shorter take is refused here and
    // never reaches the worker.
    if (take.frames() < std::int64_t(TakeRecorder::kMinTakeSeconds * take.sampleRate)) {
        message(refusalMessage(TakeRefusal::TooShort));
        takeDone();
        return;
    }
    // The sentence it was recorded for, even when the learner (or a drill)
    // has moved on while it ended.
    keepTakeOf(take, m_recordingFor);
}

void TakeSession::keepTake(const TakeAudio &take)
{
    // Unlike captureFinished, this keeps the take under the sentence on show now.
    keepTakeOf(take, m_sentence);
}

void TakeSession::keepTakeOf(const TakeAudio &take, const ShadowingSentence &sentence)
{
    const QDateTime now = m_clock.utcNow();
    // Path and time are fixed here, before the work starts, so the file name and the store's row
    // agree.
    const QString path = m_store.newTakePath(sentence.key(), now);
    const std::int64_t lengthMs = take.lengthMs();
    QPointer<TakeSession> self(this);
    // The answer may come after the session is gone; the QPointer makes that callback do nothing.
    m_work.keep(path, take, [self, sentence, path, lengthMs, now](const QString &error) {
        if (!self)
            return;
        if (!error.isEmpty()) {
            self->message(error);
            self->takeDone();
            return;
        }
        QString dbError;
        // The store row is added only after the worker has written the file.
        const auto kept = self->m_store.add(sentence.key(), sentence.row, path, lengthMs, now, &dbError);
        if (!kept) {
            QFile::remove(path); // a file no list shows would be lost from sight
            self->message(dbError);
            self->takeDone();
            return;
        }
        // Reshown, with the new take selected, only if the sentence on show is still the one
        // recorded for; takesChanged goes out either way.
        if (sentence.key() == self->m_sentence.key())
            self->refresh(kept->id);
        Q_EMIT self->takesChanged();
        // Each way out of this callback ends in takeDone, so the take's half is always reported.
        self->takeDone();
    });
}

std::optional<TakeInfo> TakeSession::playableTake(const QString &noneText)
{
    // Looks the selection up in a fresh list; a null result means no take is in hand.
    const auto take = takeInHand(takes(), m_selected);
    if (!take) {
        message(noneText);
        return std::nullopt;
    }
    if (take->missing) {
        // The list shows it greyed: say the same of it here.
        message(QStringLiteral("这遍录音的文件不见了，无法播放。"));
        return std::nullopt;
    }
    return take;
}

void TakeSession::playTake()
{
    if (const auto take = playableTake(QStringLiteral("这句还没有录音。"))) {
        setPlaying(Playing::Take);
        m_playback.playFile(take->path, 0);
    }
}

void TakeSession::playFrom(const QString &path, std::int32_t position)
{
    setPlaying(Playing::Take);
    // The model is addressed by its audio path and played by position through playModel, not as a
    // file.
    if (path == m_sentence.audioPath)
        m_playback.playModel(position);
    else
        m_playback.playFile(path, position);
}

void TakeSession::toggleStar()
{
    const QList<TakeInfo> listed = takes();
    // Looks m_selected up in a fresh list, so a selection that is no longer listed does nothing.
    const auto take =
        std::find_if(listed.begin(), listed.end(), [this](const TakeInfo &t) { return t.id == m_selected; });
    if (take == listed.end())
        return;
    QString error;
    if (!m_store.setStarred(take->id, !take->starred, &error))
        message(error);
    // Refreshed and signalled even when the store refused the change.
    refresh();
    Q_EMIT takesChanged();
}

void TakeSession::deleteTake(std::int64_t takeId)
{
    // 0 is no take: it is m_selected's starting value.
    if (takeId == 0)
        return;
    // What plays may be this take; a comparison under way ends with it.
    const bool comparing = m_playing == Playing::Model || m_playing == Playing::MatchedTake;
    // Whatever take is playing is stopped, whether or not it is the one being deleted.
    if (comparing || m_playing == Playing::Take) {
        m_playback.stopPlayback();
        setPlaying(Playing::Nothing);
    }
    if (comparing)
        Q_EMIT compareEnded();
    QString error;
    if (!m_store.remove(takeId, &error))
        message(error);
    refresh();
    Q_EMIT takesChanged();
}

void TakeSession::compareTake()
{
    const auto take = playableTake(QStringLiteral("这句还没有可以对比的录音。"));
    if (!take) {
        // After this call returns, as a comparison that ran would end.
        QMetaObject::invokeMethod(this, &TakeSession::compareEnded, Qt::QueuedConnection);
        return;
    }
    // The job carries the sentence so compareFinished can tell whether the learner has moved on.
    const CompareJob job{m_sentence, take->path};
    message(QStringLiteral("正在分析……"));
    if (m_view)
        m_view->showAnalysing(true);
    QPointer<TakeSession> self(this);
    m_work.compare(job, [self, job](const CompareOutcome &outcome) {
        if (self)
            self->compareFinished(outcome, job);
    });
}

void TakeSession::compareFinished(const CompareOutcome &outcome, const CompareJob &job)
{
    if (m_view)
        m_view->showAnalysing(false);
    if (job.sentence.key() != m_sentence.key()) {
        Q_EMIT compareEnded(); // the learner moved on
        return;
    }
    if (!outcome.comparison) {
        message(QStringLiteral("无法对比：%1").arg(outcome.error));
        Q_EMIT compareEnded();
        return;
    }
    if (m_view)
        m_view->showComparison(outcome.comparison, job.sentence, job.takePath);
    // With no matched copy, the outcome's error says why, and the take itself plays unmatched.
    message(outcome.matchedPath.isEmpty() ? outcome.error
                                          : QStringLiteral("先放原声，再放你的录音（音量已调 %1 dB）。")
                                                .arg(QString::number(outcome.comparison->gainDb, 'f', 1)));
    Q_EMIT comparisonShown();
    m_matchedPath = outcome.matchedPath.isEmpty() ? job.takePath : outcome.matchedPath;
    // The comparison plays in two steps: the model now, then playbackFinished moves on to
    // MatchedTake.
    setPlaying(Playing::Model);
    m_playback.playModel(m_sentence.start);
}

void TakeSession::playbackFinished()
{
    // The model of a comparison has ended: the matched take follows, and compareEnded waits for
    // its end.
    if (m_playing == Playing::Model) {
        m_playing = Playing::MatchedTake;
        m_playback.playFile(m_matchedPath, 0);
        return;
    }
    const bool compared = m_playing == Playing::MatchedTake;
    // Any other end, the model under a take included, goes through setPlaying so a take under the
    // model can settle.
    setPlaying(Playing::Nothing);
    if (compared)
        Q_EMIT compareEnded();
}

} // namespace orvalen
