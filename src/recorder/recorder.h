// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/appcontext.h"
#include "app/dialogs.h"

#include <QString>
#include <QTime>

#include <functional>

namespace orvalen {

class MciDevice;

// The parts of the main window the recorder commands touch: the position
// slider (milliseconds), the time recorded or played and the clock. Program
// writes to the slider must not raise its scroll event.
class RecorderView {
public:
    virtual ~RecorderView() = default;

    virtual int positionSliderValue() const = 0;
    virtual void setPositionSliderMaximum(int max) = 0;
    virtual void setPositionSliderValue(int value) = 0;
    virtual void setElapsedText(const QString &text) = 0;
    virtual void setClockText(const QString &text) = 0;
};

// The recorder commands of the menu, the slider and the one-second timer,
// working on the device `MM`. A failing step is passed over quietly, like the
// window's other commands, except where the learner must know: a save that
// fails, a file chosen in the open dialog that cannot be opened, and an
// unsaved take, which is never thrown away without asking.
//
// The window owns the device, the button bar (RecorderBar) and this object,
// calls PrepareRecorder and then OfferLeftTake in its load sequence,
// RecorderTick from Timer1, SeekRecording from the scroll event of `sl`, and
// CloseRecording first when it closes.
class Recorder {
public:
    Recorder(MciDevice &device, RecorderView &view, Dialogs &dialogs, const AppContext &app);

    void PrepareRecorder();
    void NewRecording();
    void OpenRecording();
    void SaveRecording();
    void SaveRecordingAs();
    // Also the first step of the main window's closing sequence.
    void CloseRecording();
    void SeekRecording();
    void RecorderTick();

    // For the load sequence, after PrepareRecorder: offers back a recording
    // that a program which ended without saving left behind.
    void OfferLeftTake();

    // The default recording file: "Recorder.wav" in the learner's folder
    // (AppDir unless that cannot be written).
    QString defaultRecordingFile() const;

    // The time of day Label4 shows; tests fix it.
    void setClock(std::function<QTime()> clock) { m_clock = std::move(clock); }

    static const QString kOpenTitle;
    static const QString kOpenFilter;
    static const QString kSaveTitle;
    static const QString kSaveFilter;

private:
    bool settleUnsavedTake();
    bool saveWithMessage();
    void prepare(bool furtherSetting, const QString &file);

    MciDevice &m_device;
    RecorderView &m_view;
    Dialogs &m_dialogs;
    const AppContext &m_app;
    std::function<QTime()> m_clock;
};

// The time of day in the platform's time format, with seconds and without a
// time zone (the clock label is small).
QString timeOfDayText(const QTime &time);

} // namespace orvalen
