#pragma once

#include "learner/takefile.h"
#include "material/sentencekey.h"
#include "learner/takerecorder.h"

#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace orvalen {

class ComparisonView;
class ShadowingPlayback;
class TakeStore;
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
// length, star, play, delete), recording with a level meter, the last take
// played back, and the comparison with the model at the same loudness.
// The host plays through ShadowingPlayback and reports the end of what it
// played through playbackFinished().
class ShadowingPanel : public QWidget {
    Q_OBJECT
public:
    ShadowingPanel(TakeStore *store, ShadowingPlayback *playback, QWidget *parent = nullptr);
    ~ShadowingPanel() override;

    void setSentence(const ShadowingSentence &sentence);
    const ShadowingSentence &sentence() const { return m_sentence; }
    // The time limit of a take: factor × the sentence's length + seconds.
    void setTakeLimit(TakeRecorder::Limit limit) { m_limit = limit; }

    QTreeWidget *takeList() const { return m_list; }
    ComparisonView *comparisonView() const { return m_view; }
    QString message() const;

public Q_SLOTS:
    void toggleRecording();  // key R
    // The model plays while the microphone records (true shadowing); the
    // take is lined up with the model by the host's output latency.
    void recordWhileListening();
    void playLastTake();     // key T
    void compareTake();      // key C: the selected take, else the last
    void playSelectedTake();
    void toggleStar();
    void deleteSelectedTake();
    // The host's playback of what this panel asked for has ended.
    void playbackFinished();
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
    // it was refused or could not be kept (the panel has said why).
    void takeSettled();

private:
    struct CompareResult;
    void refresh();
    void showMessage(const QString &text);
    void showLevel(double peakDb, double rmsDb, bool clipping, bool tooQuiet);
    void startRecording(bool whileListening);
    void takeRecorded(orvalen::TakeAudio take);
    void recordingEnded();
    void saveTakeOf(const orvalen::TakeAudio &take, const ShadowingSentence &sentence);
    std::int64_t selectedTakeId() const;
    QString selectedTakePath() const;
    void compareFinished(const CompareResult &result);

    TakeStore *m_store;
    ShadowingPlayback *m_playback;
    ShadowingSentence m_sentence;
    ShadowingSentence m_recordingFor; // the sentence the take under way belongs to
    TakeRecorder::Limit m_limit;
    TakeRecorder m_recorder;
    QTemporaryDir m_scratch; // level-matched copies of takes for playback
    enum class Playing { Nothing, Model, MatchedTake, Take, ModelUnderTake } m_playing = Playing::Nothing;
    QString m_matchedPath;
    // A take recorded while the model plays, and about when its first sample
    // was taken: what it holds from before the model was heard is cut.
    bool m_listening = false;
    std::chrono::steady_clock::time_point m_recordingFrom;

    QTreeWidget *m_list;
    QPushButton *m_record;
    QPushButton *m_playLast;
    QPushButton *m_listenRecord;
    QPushButton *m_compare;
    QPushButton *m_play;
    QPushButton *m_star;
    QPushButton *m_delete;
    QProgressBar *m_meter;
    QLabel *m_levelWarning;
    QLabel *m_headphones;
    QLabel *m_message;
    ComparisonView *m_view;
};

} // namespace orvalen
