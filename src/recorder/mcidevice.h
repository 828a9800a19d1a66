// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "recorder/midirender.h"
#include "recorder/slowwork.h"
#include "recorder/soundplayback.h"
#include "recorder/wavefile.h"

#include <QAudioDevice>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace orvalen {

class RecoverySession;
class TakeCapture;

// The recorder's multimedia device `MM`: one sound file at a time, opened as a
// device of a named type, driven by command texts. Lengths and positions are
// milliseconds.
//
// Device types (any case): "WaveAudio" plays and records WAV files;
// "AVIVideo" and "DAT" play the sound track of a file; "Sequencer" plays MIDI
// through a General MIDI soundfont.
//
// Commands (any case): "open" (FileName as DeviceType), "close", "save" (to
// FileName), "play" (from `From` when it was set since the last play or
// record, otherwise on from the position; from the start when at the end),
// "pause", "stop", "record" (into the open wave file at the position),
// "prev" (to the start), "next" (to the end), and "seek" directly followed by
// digits: a seek to that millisecond. A command that needs the device idle
// first ends a running take, so nothing recorded is dropped.
//
// A take is inserted at the position it was started from, so recording never
// overwrites what the file held. While the recording has unsaved takes they
// live in a recovery folder (see RecoverySession): the running take is
// flushed to disk several times a second, and a program that ended without
// saving leaves them for the next start to offer back.
class MciDevice : public QObject {
    Q_OBJECT
public:
    enum class Mode { NotOpen, Stopped, Playing, Paused, Recording };

    struct Setup {
        QString recoveryFolder; // empty: defaultRecoveryFolder()
        QStringList soundFonts = defaultSoundFonts();
        std::optional<QAudioDevice> input;                        // empty: the default microphone; null: none
        std::function<std::unique_ptr<SoundPlayback>()> playback; // empty: the player component
        SlowWork slowWork = waitOnWorker;                         // where rendering, merging and saving run
    };

    explicit MciDevice(QObject *parent = nullptr);
    explicit MciDevice(Setup setup, QObject *parent = nullptr);
    ~MciDevice() override; // a running take is kept for recovery

    static QString defaultRecoveryFolder();
    // The window's way of running the slow work, showing it.
    void setSlowWork(SlowWork slowWork) { m_setup.slowWork = std::move(slowWork); }

    std::int32_t FurtherSetting = 0;
    QString DeviceType;
    QString FileName;

    void setFrom(std::int32_t ms);
    std::int32_t From() const { return m_from; }

    enum class Action {
        Open, // FileName, as DeviceType
        Close,
        Save, // to FileName
        Play, // from the position
        Pause,
        Stop,
        Record, // at the position
        ToStart,
        ToEnd,
        Seek, // to `ms`
    };
    // Carries out the command. False when it failed; errorString() then says
    // why, in words for the learner. Every command has finished when it
    // returns, so the device needs neither waiting nor notifications.
    bool run(Action action, std::int64_t ms = 0);
    // The same from the command's word ("open", "seek250", ...), as the
    // recorder bar's buttons give it.
    bool setCommand(const QString &command);
    // The last command, as its word.
    const QString &Command() const { return m_command; }

    // Nothing when no media is open.
    std::optional<std::int32_t> Length() const;
    std::optional<std::int32_t> Position() const;

    Mode mode() const { return m_mode; }
    bool isOpen() const { return m_mode != Mode::NotOpen; }
    bool canRecord() const;
    // Recorded since it was opened or last saved (a running take counts).
    bool hasUnsavedTake() const;
    const QString &openFile() const { return m_openFile; }
    const QString &errorString() const { return m_error; }

    // A recording left unsaved by a program that ended, newest first.
    struct LeftTake {
        QString folder;
        QString target; // where it was going to be saved
        std::int32_t lengthMs = 0;
        QDateTime updated;
    };
    std::optional<LeftTake> findLeftTake();
    // Folders of left takes that findLeftTake could not offer (their record
    // was lost) and set aside instead of deleting them.
    const QStringList &setAsideTakes() const { return m_setAside; }
    // Opens it as the current recording, unsaved, with FileName its target.
    // The device must hold no unsaved take of its own.
    bool recoverTake(const LeftTake &take);
    void discardLeftTake(const LeftTake &take);

Q_SIGNALS:
    // Opened, closed, mode or length changed.
    void statusChanged();
    // A take stopped by itself (microphone gone, disk full); what it had
    // recorded is kept.
    void failed(const QString &message);

private:
    enum class Kind { Wave, Track, Midi };

    bool open();
    void close();
    bool save();
    bool play();
    bool pause();
    bool stop();
    bool seek(std::int64_t ms);
    bool record();
    bool finishTake();
    // Opens the content for playback, held at `atMs`.
    // deferWave: a wave file's player opens when it first sounds (openPlayer).
    bool loadContent(std::int64_t atMs, bool deferWave = false);
    bool openPlayer();

    std::int64_t lengthNow() const;
    std::int64_t positionNow() const;
    std::int64_t takeFrames() const;
    void setMode(Mode m);
    bool fail(const QString &message);

    Setup m_setup;
    std::unique_ptr<SoundPlayback> m_player;
    std::unique_ptr<TakeCapture> m_capture;
    std::unique_ptr<RecoverySession> m_session;
    std::unique_ptr<QTemporaryDir> m_renderDir;

    Mode m_mode = Mode::NotOpen;
    Kind m_kind = Kind::Wave;
    QString m_openFile;    // the file opened (or last saved to)
    QString m_contentPath; // what plays: the file itself, or a work file holding unsaved takes
    WaveInfo m_wave;       // the wave content's format and frames
    bool m_dirty = false;
    bool m_loaded = false;        // the player holds the content
    bool m_playerPending = false; // m_loaded, but the player opens the content on the first play
    std::int64_t m_heldMs = 0;
    std::int32_t m_from = 0;
    bool m_fromPending = false;
    QString m_command;
    QString m_error;
    QStringList m_setAside;
};

} // namespace orvalen
