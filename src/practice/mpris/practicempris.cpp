// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "practice/mpris/practicempris.h"

#include "practice/practicecontroller.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>

#include <algorithm>

namespace orvalen {

// Both adaptors take this object as their QObject parent, which owns them, and registerOn exports
// them through ExportAdaptors.
PracticeMpris::PracticeMpris(PracticeController &controller, std::function<void()> raise, QObject *parent)
    : QObject(parent), m_controller(controller), m_raise(std::move(raise)), m_bus(QString())
{
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

// Undoes registration only if registerOn succeeded, so a failed or never-made registration leaves
// the bus untouched.
PracticeMpris::~PracticeMpris()
{
    if (m_registered) {
        m_bus.unregisterObject(QString::fromLatin1(kPath));
        m_bus.unregisterService(QString::fromLatin1(kService));
    }
}

// Exports the object before claiming the name, and withdraws the object if the name is refused, so
// a failure leaves nothing half registered. The connection is kept only on success, and until then
// change notifications are dropped.
bool PracticeMpris::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportAdaptors))
        return false;
    if (!bus.registerService(QString::fromLatin1(kService))) {
        bus.unregisterObject(QString::fromLatin1(kPath));
        return false;
    }
    m_bus = bus;
    m_registered = true;
    return true;
}

QString PracticeMpris::playbackStatus() const
{
    switch (m_controller.state()) {
    case PracticeState::Idle:
        return QStringLiteral("Stopped");
    case PracticeState::Paused:
        return QStringLiteral("Paused");
    default:
        return QStringLiteral("Playing"); // a gap or a dictation is part of a running drill
    }
}

// The passed state is not used; the status is read back from the controller.
void PracticeMpris::stateChanged(PracticeState)
{
    propertiesChanged({{QStringLiteral("PlaybackStatus"), playbackStatus()}});
}

void PracticeMpris::sentenceChanged()
{
    propertiesChanged({{QStringLiteral("Metadata"), metadata()}});
}

void PracticeMpris::speedChanged()
{
    propertiesChanged({{QStringLiteral("Rate"), rate()}});
}

// Emits the standard PropertiesChanged signal with the interface name, the changed values and an
// empty list of invalidated properties.
void PracticeMpris::propertiesChanged(const QVariantMap &changed)
{
    if (!m_registered)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(kPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    m_bus.send(signal);
}

QVariantMap PracticeMpris::metadata() const
{
    const PracticeMaterial &m = m_controller.material();
    const int i = m_controller.current();
    // When there is no valid current sentence, only the MPRIS NoTrack id is reported.
    if (i < 0 || i >= m.sentences.size())
        return {{QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    const PracticeSentence &s = m.sentences[i];
    // A track id names the sentence: its course (letters, digits and _ only
    // in a bus path) and its row.
    QString course;
    for (const QChar c : s.course)
        course += c.isLetterOrNumber() && c.unicode() < 128 ? c : u'_';
    // Characters other than ASCII letters and digits become underscores, so course "Book 1" at row
    // 7 gives /org/orvalen/sentence/cBook_1_7.
    const QString id = QStringLiteral("/org/orvalen/sentence/c%1_%2").arg(course).arg(s.row);
    // mpris:length is in microseconds, and multiplying by 10000 treats start and end as hundredths
    // of a second, so a span of 250 units becomes 2,500,000 µs. A span whose end comes before its
    // start gives a length of 0.
    return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(id))},
            {QStringLiteral("mpris:length"), qlonglong(std::max(0, s.end - s.start)) * 10000},
            {QStringLiteral("xesam:title"), s.english},
            {QStringLiteral("xesam:album"), m.title},
            {QStringLiteral("xesam:trackNumber"), s.row},
            {QStringLiteral("xesam:comment"), QStringList{s.chinese}}};
}

double PracticeMpris::rate() const
{
    return m_controller.speed();
}

void PracticeMpris::setRate(double rate)
{
    // A rate of 0 stands for Pause; outside the range the nearest is taken.
    if (rate <= 0.0) {
        pause();
        return;
    }
    m_controller.setSpeed(rate);
}

// Forwards to the controller's play() whatever the state.
void PracticeMpris::playPause()
{
    m_controller.play();
}

void PracticeMpris::play()
{
    // Acts only from Idle or Paused, so a Play sent while a drill runs leaves it as it is.
    const PracticeState s = m_controller.state();
    if (s == PracticeState::Idle || s == PracticeState::Paused)
        m_controller.play();
}

void PracticeMpris::pause()
{
    // Uses the same controller play() call, but only while Playing or in a Gap; in any other state
    // Pause does nothing.
    const PracticeState s = m_controller.state();
    if (s == PracticeState::Playing || s == PracticeState::Gap)
        m_controller.play();
}

void PracticeMpris::stop()
{
    m_controller.stop();
}

void PracticeMpris::next()
{
    m_controller.next();
}

void PracticeMpris::previous()
{
    m_controller.previous();
}

void PracticeMpris::raise()
{
    // With an empty callback, Raise does nothing.
    if (m_raise)
        m_raise();
}

MprisRootAdaptor::MprisRootAdaptor(PracticeMpris *parent) : QDBusAbstractAdaptor(parent), m_mpris(parent) {}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("Orvalen");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QGuiApplication::desktopFileName();
}

void MprisRootAdaptor::Raise()
{
    m_mpris->raise();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(PracticeMpris *parent) : QDBusAbstractAdaptor(parent), m_mpris(parent) {}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_mpris->playbackStatus();
}

double MprisPlayerAdaptor::rate() const
{
    return m_mpris->rate();
}

void MprisPlayerAdaptor::setRate(double rate)
{
    m_mpris->setRate(rate);
}

// The rate bounds are the same kMinSpeed and kMaxSpeed that combinedSpeed clamps to.
double MprisPlayerAdaptor::minimumRate() const
{
    return kMinSpeed;
}

double MprisPlayerAdaptor::maximumRate() const
{
    return kMaxSpeed;
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_mpris->metadata();
}

void MprisPlayerAdaptor::PlayPause()
{
    m_mpris->playPause();
}
void MprisPlayerAdaptor::Play()
{
    m_mpris->play();
}
void MprisPlayerAdaptor::Pause()
{
    m_mpris->pause();
}
void MprisPlayerAdaptor::Stop()
{
    m_mpris->stop();
}
void MprisPlayerAdaptor::Next()
{
    m_mpris->next();
}
void MprisPlayerAdaptor::Previous()
{
    m_mpris->previous();
}

} // namespace orvalen
