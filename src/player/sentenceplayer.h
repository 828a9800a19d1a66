// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/settingsstore.h"
#include "player/playerstate.h"
#include "player/playerview.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace orvalen {

class AudioComponent;
class Dialogs;
class MaterialDb;
class SentenceList;
struct AppContext;

// The sentence player's logic: playback state and range start, the material
// commands with their resume question, position tracking and the sentence
// display, the transport controls and the on-demand page. It knows no widget:
// it drives the component through its operations, follows its two
// notifications, and talks to the window through PlayerView. Every handler
// may be reached from inside a component notification.
// What the transport controls ask of the player.
enum class Transport {
    Play, // the current sentence, or on from a pause
    Pause,
    Stop,     // and forget the open file
    Next,     // sentence
    Previous, // sentence
    First,    // back to the beginning of the file or the notebook
    Mark,     // the current sentence into the notebook
    Unmark,   // the current sentence out of the notebook
};

// The buttons of the on-demand page.
enum class OnDemandAction {
    Play,  // the range typed on the page
    Close, // the window
    Back,  // to the main page
};

class SentencePlayer : public QObject {
    Q_OBJECT
public:
    SentencePlayer(AudioComponent &component, SentenceList &list, MaterialDb &db, const AppContext &app,
                   Dialogs &dialogs, PlayerView &view, QObject *parent = nullptr);

    PlayerState &state() { return m_state; }
    const PlayerState &state() const { return m_state; }

    // The window's load: the stored values into PlayerState, the initial
    // values of the others, and the main page.
    void load(const SavedSettings &saved);
    // The window's closing: books the resume point of a playing or paused
    // range, then gives what is to be saved.
    SavedSettings closing();

    // The audio file of a material code under AppDir.
    QString audioFile(const QString &code) const;

    // The one way to start a range: opens the file of row RangeStart when it is
    // not the open one and plays, from `start` or, for 0, from the held
    // position. With no row RangeStart nothing is opened and nothing plays.
    void StartRange(std::int32_t start);

    // The materials of the pop-up submenu.
    void chooseCourse900();
    void chooseCourse365();
    void chooseNotebook();

    // Component notifications.
    void onPositionChanged(std::int32_t position);
    void onPlaybackEnded();

    // Fills Text2 with row n's English and/or Chinese text as IsDisEng and
    // IsDisChn ask; n <= 1 stands for the current sentence.
    void ShowSentenceText(std::int16_t n);

    // Transport controls.
    void transport(Transport action);
    void StepSentence(std::int16_t step); // +1 next, -1 previous: lands on sentence beginnings
    void goToSliderSentence();            // the sentence the learner moved the slider to
    void askStartSentence();              // the start-from prompt
    void textChoiceChanged();             // English and/or Chinese ticked or unticked

    // On-demand page.
    void openOnDemandPage();
    void onDemandMaterialChosen(); // an entry chosen from the page's material list
    void playOnDemandRow(int row); // a click on row `row` (from 1) of the page's list
    void onDemand(OnDemandAction action);

    // Combo1's entries in the order they are added, and its text until a choice.
    static QStringList comboEntries();
    static QString comboPrompt();

private:
    void chooseMaterial(std::int16_t index);
    void loadList(std::int16_t index);
    void resetRangeToList();
    // Opens the file of row 1 held at the row's start, without playing.
    void holdAtFirstRow();

    // Rows: the file that holds row k, where its sentence begins and ends.
    std::optional<QString> rowFile(int k) const;
    std::optional<std::int32_t> rowStart(int k) const;
    std::optional<std::int32_t> rowEnd(int k) const;
    std::int32_t normalEnd(int k) const; // Mark(k), a missing one carried from the rows before
    std::optional<int> notebookRowAt(const QString &file, std::int32_t position) const;
    void setCurrentRow(int row);

    // Component. A file that cannot be opened is named to the learner unless
    // the caller has a message of its own.
    enum class OpenFailure { Report, Silent };
    bool openFile(const QString &path, OpenFailure onFailure = OpenFailure::Report);
    void reportOpenFailure(const QString &path);
    // A file that ended inside the sentence being played: named to the learner.
    void reportEarlyEnd();
    void closeComponent();
    void stopComponent();
    bool playRow(int row, std::optional<std::int32_t> seekTo);
    bool seekToRow(int row);

    // Position tracking.
    bool limitApplies() const;
    // Tells the component the end limit in force, so a device never receives
    // audio past a sentence's end.
    void syncEndLimit();
    void walkNormal(std::int32_t position);
    bool followNotebook(std::int32_t position);
    void refreshDisplay();

    // Transport.
    void play();
    void first();
    void stepText(const QString &message);

    // On-demand page.
    bool playSingle(int row);
    void rangePlay();

    AudioComponent &m_component;
    SentenceList &m_list;
    MaterialDb &m_db;
    const AppContext &m_app;
    Dialogs &m_dialogs;
    PlayerView &m_view;
    PlayerState m_state;
    // The file whose positions EndLimit counts in; "" applies it to any file.
    // A notebook range or row sets it, so a limit in one material's file never
    // pauses playback in the other's.
    QString m_limitFile;
    std::int32_t m_toldLimit = -1;
    // The audio file of the chosen range that could not be opened: Play tries
    // it again (and names it again) instead of asking for a material.
    QString m_unopenedFile;
    // The last position reported in the open file, to tell a file that ends
    // before its sentences do.
    std::int32_t m_lastPosition = -1;
    bool m_stopping = false;   // PlaybackEnded now comes from our own Stop
    bool m_outputLost = false; // PlaybackEnded now comes from a lost sound output
};

} // namespace orvalen
