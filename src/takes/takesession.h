// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "learner/soundsources.h"
#include "learner/takerecorder.h"
#include "learner/takestore.h"
#include "learner/takeundermodel.h"
#include "takes/shadowingplayback.h"
#include "takes/takeports.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvalen {

// The learner's takes of the sentence on show: recording one (alone, or
// while the model plays), keeping it, playing the take in hand (the
// selected one; a take just kept is selected, so T and C act on it), and
// comparing it with the model at the same loudness, the model first. A
// state machine over narrow ports: the microphone, the take store, the slow
// work, the host's playback and a clock; the panel only shows it.
class TakeSession : public QObject {
    Q_OBJECT
public:
    TakeSession(TakeStore &store, TakeCapturePort &capture, TakeWork &work, ShadowingPlayback &playback,
                const TakeClock &clock, QObject *parent = nullptr);
    ~TakeSession() override;

    void setView(TakeSessionView *view);
    void setSentence(const ShadowingSentence &sentence);
    const ShadowingSentence &sentence() const { return m_sentence; }
    // The time limit of a take: factor × the sentence's length + seconds.
    void setTakeLimit(TakeRecorder::Limit limit) { m_limit = limit; }
    // The sound server's sources and the learner's choice among them ("" for
    // the server's default, whichever source that is when a take starts).
    void setMicrophones(const SoundSources &sources, const QString &chosen);
    void chooseMicrophone(const QString &name);
    // The learner selected a take in the list.
    void select(std::int64_t takeId) { m_selected = takeId; }
    std::int64_t selected() const { return m_selected; }
    QString takesFolder() const { return m_store.folder(); }
    bool isRecording() const { return m_capture.isRecording(); }
    QList<TakeInfo> takes() const;

    void toggleRecording(); // key R
    // The model plays while the microphone records (true shadowing); the
    // take is lined up with the model by the host's output latency.
    void recordWhileListening();
    void playTake();    // key T: the take in hand
    void compareTake(); // key C: the same take
    void toggleStar();
    void deleteTake(std::int64_t takeId); // after the learner's yes
    // A point of the comparison: the model (its audio path) or a take.
    void playFrom(const QString &path, std::int32_t position);
    // Keeps a take of the sentence on show (written on a worker, then listed).
    void keepTake(const TakeAudio &take);
    // Stops what this session asked to play (Esc in a drill's step).
    void stopPlaying();

    // From the host: what it was asked to play cannot be played.
    void showProblem(const QString &text) { message(text); }
    // From the host: its playback of what was asked has ended.
    void playbackFinished();
    // From the microphone.
    void captureLevel(double rmsDb, bool clipping, bool tooQuiet);
    void captureFinished(TakeAudio take);
    void captureRefused(const QString &why);

Q_SIGNALS:
    void takesChanged();
    void comparisonShown();
    void recordingChanged(bool recording);
    // A comparison asked for has ended: the matched take has been played,
    // or there was nothing to compare, or it could not be made.
    void compareEnded();
    // What a recording came to is settled: its take is kept and listed, or
    // it was refused or could not be kept (the learner has been told why),
    // and the model played under it has ended. Always after the call that
    // led to it.
    void takeSettled();
    // The learner chose the source takes record from ("" for the default).
    void microphoneChosen(const QString &name);

private:
    enum class Playing { Nothing, Model, MatchedTake, Take, ModelUnderTake };
    void refresh(std::int64_t justKept = 0);
    void message(const QString &text);
    std::optional<TakeInfo> playableTake(const QString &noneText);
    void startRecording(bool whileListening);
    void stopRecordingByHand();
    void recordingEnded();
    void keepTakeOf(const TakeAudio &take, const ShadowingSentence &sentence);
    void setPlaying(Playing playing);
    void takeDone();
    void settle();
    void compareFinished(const CompareOutcome &outcome, const CompareJob &job);

    TakeStore &m_store;
    TakeCapturePort &m_capture;
    TakeWork &m_work;
    ShadowingPlayback &m_playback;
    const TakeClock &m_clock;
    TakeSessionView *m_view = nullptr;

    ShadowingSentence m_sentence;
    ShadowingSentence m_recordingFor; // the sentence the take under way belongs to
    TakeRecorder::Limit m_limit;
    std::int64_t m_selected = 0;
    Playing m_playing = Playing::Nothing;
    TakeUnderModel m_underModel;
    bool m_stoppingByHand = false;
    int m_takeCount = 0; // recordings started, so a late settle is not taken for a new one's
    QString m_matchedPath;
    // A take recorded while the model plays, and about when its first sample
    // was taken: what it holds from before the model was heard is cut.
    bool m_listening = false;
    std::chrono::steady_clock::time_point m_recordingFrom;
    SoundSources m_sources;
    QString m_chosenMicrophone;
};

} // namespace orvalen
