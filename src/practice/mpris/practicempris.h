// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/practiceports.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace orvalen {

class PracticeController;

// Media keys for the practice window through MPRIS on the session bus:
// service org.mpris.MediaPlayer2.orvalen, object /org/mpris/MediaPlayer2.
// A headset's button, a keyboard's media keys or a foot pedal that sends
// them reach the controller as Space, Right and Left would.
class PracticeMpris : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kService = "org.mpris.MediaPlayer2.orvalen";
    static constexpr const char *kPath = "/org/mpris/MediaPlayer2";

    // raise: shows the window (MPRIS Raise).
    PracticeMpris(PracticeController &controller, std::function<void()> raise, QObject *parent = nullptr);
    ~PracticeMpris() override;

    // Takes the service name and exports the object; false when the bus is
    // not there or the name is taken (another copy has it).
    bool registerOn(QDBusConnection bus);

    // What the controller's state is now, told to listeners on the bus.
    void stateChanged(PracticeState state);
    // The sentence on show (Metadata) and the learner's speed (Rate) changed.
    void sentenceChanged();
    void speedChanged();

    QString playbackStatus() const;
    // The current sentence as a track: its English as the title, the
    // material as the album, its row as the number, its length.
    QVariantMap metadata() const;
    double rate() const;
    void setRate(double rate);
    void playPause();
    void play();
    void pause();
    void stop();
    void next();
    void previous();
    void raise();

private:
    void propertiesChanged(const QVariantMap &changed);

    PracticeController &m_controller;
    std::function<void()> m_raise;
    QDBusConnection m_bus;
    bool m_registered = false;
};

// org.mpris.MediaPlayer2
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(PracticeMpris *parent);
    bool canQuit() const { return false; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise();
    void Quit() {}

private:
    PracticeMpris *m_mpris;
};

// org.mpris.MediaPlayer2.Player
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canControl)
    Q_PROPERTY(bool CanGoPrevious READ canControl)
    Q_PROPERTY(bool CanPlay READ canControl)
    Q_PROPERTY(bool CanPause READ canControl)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(PracticeMpris *parent);
    QString playbackStatus() const;
    double rate() const;
    void setRate(double rate);
    double minimumRate() const;
    double maximumRate() const;
    QVariantMap metadata() const;
    qlonglong position() const { return 0; }
    bool canControl() const { return true; }
    bool canSeek() const { return false; }

public Q_SLOTS:
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong) {}
    void OpenUri(const QString &) {}

private:
    PracticeMpris *m_mpris;
};

} // namespace orvalen
