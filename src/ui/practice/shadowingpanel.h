// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "learner/takefile.h"
#include "material/sentencekey.h"
#include "learner/takerecorder.h"
#include "learner/takestore.h"
#include "learner/soundsources.h"
#include "learner/takeundermodel.h"

#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace orvalen {

class ComparisonView;
class Dialogs;
class ShadowingPlayback;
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

// Beside the sentence in the practice window: the sentence's takes (date,
// length, star, play, delete; Delete and a menu of their own), recording
// with a level meter, the take in hand played back, and the comparison with
// the model at the same loudness. The take in hand is the selected one; a
// take just kept is selected, so T and C act on it. The host plays through
// ShadowingPlayback and reports the end of what it played through
// playbackFinished(). Questions go through `dialogs` under `title`.
class ShadowingPanel : public QWidget {
    Q_OBJECT
public:
    ShadowingPanel(TakeStore *store, ShadowingPlayback *playback, Dialogs &dialogs, QString title,
                   QWidget *parent = nullptr);
    ~ShadowingPanel() override;

    void setSentence(const ShadowingSentence &sentence);
    const ShadowingSentence &sentence() const { return m_sentence; }
    // The time limit of a take: factor × the sentence's length + seconds.
    void setTakeLimit(TakeRecorder::Limit limit) { m_limit = limit; }

    // The sound server's sources and the learner's choice among them ("" for
    // the server's default, whichever source that is when a take starts).
    void setMicrophones(const SoundSources &sources, const QString &chosen);
    QComboBox *microphoneChooser() const { return m_microphone; }

    QTreeWidget *takeList() const { return m_list; }
    ComparisonView *comparisonView() const { return m_view; }
    QString message() const;
    void showMessage(const QString &text);

public Q_SLOTS:
    void toggleRecording();  // key R
    // The model plays while the microphone records (true shadowing); the
    // take is lined up with the model by the host's output latency.
    void recordWhileListening();
    void playLastTake();     // key T: the take in hand
    void compareTake();      // key C: the same take
    void playSelectedTake();
    void toggleStar();
    void deleteSelectedTake(); // after the learner's yes
    void openTakesFolder();
    // The host's playback of what this panel asked for has ended.
    void playbackFinished();
    // Stops what this panel asked to play (Esc in a drill's step).
    void stopPlaying();
    // Keeps a take: written on a worker, then listed.
    // Keeps a take of the sentence on show.
    void saveTake(const orvalen::TakeAudio &take);

Q_SIGNALS:
    void takesChanged();
    void comparisonShown();
    void recordingChanged(bool recording);
    // A comparison asked for has ended: the matched take has been played,
    // or there was nothing to compare, or it could not be made.
    void compareEnded();
    // What a recording came to is settled: its take is kept and listed, or
    // it was refused or could not be kept (the panel has said why), and the
    // model played under it has ended. Always after the call that led to it.
    void takeSettled();
    // The learner chose the source takes record from ("" for the default).
    void microphoneChosen(const QString &name);

private:
    struct CompareResult;
    enum class Playing { Nothing, Model, MatchedTake, Take, ModelUnderTake };
    QList<TakeInfo> currentTakes() const;
    // Fills the list again; `justKept` is selected when it is listed.
    void refresh(std::int64_t justKept = 0);
    // The take in hand when it can be played; otherwise says why not.
    std::optional<TakeInfo> playableTake(const QString &noneText);
    void stopRecordingByHand();
    void setPlaying(Playing playing);
    void takeDone();
    void settle();
    void showLevel(double peakDb, double rmsDb, bool clipping, bool tooQuiet);
    void startRecording(bool whileListening);
    void takeRecorded(orvalen::TakeAudio take);
    void recordingEnded();
    void saveTakeOf(const orvalen::TakeAudio &take, const ShadowingSentence &sentence);
    std::int64_t selectedTakeId() const;
    void compareFinished(const CompareResult &result);

    TakeStore *m_store;
    ShadowingPlayback *m_playback;
    Dialogs &m_dialogs;
    QString m_title;
    ShadowingSentence m_sentence;
    ShadowingSentence m_recordingFor; // the sentence the take under way belongs to
    TakeRecorder::Limit m_limit;
    TakeRecorder m_recorder;
    QTemporaryDir m_scratch; // level-matched copies of takes for playback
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

    QComboBox *m_microphone;
    QTreeWidget *m_list;
    QPushButton *m_record;
    QPushButton *m_playLast;
    QPushButton *m_listenRecord;
    QPushButton *m_compare;
    QPushButton *m_play;
    QPushButton *m_star;
    QPushButton *m_delete;
    QAction *m_playAction;
    QAction *m_starAction;
    QAction *m_deleteAction;
    QAction *m_openFolderAction;
    QProgressBar *m_meter;
    QLabel *m_levelWarning;
    QLabel *m_headphones;
    QLabel *m_message;
    ComparisonView *m_view;
};

} // namespace orvalen
