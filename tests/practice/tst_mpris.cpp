// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Media keys: MPRIS calls made on a private session bus (the test runs under
// dbus-run-session) play, pause and step the practice controller.
#include "practice/mpris/practicempris.h"
#include "practice/practicecontroller.h"
#include "scriptedports.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// Three sentences on contiguous marks, row N spanning (N-1)*100 to N*100 units, so row 1 plays as
// "900:0-100" and each sentence is 100 units long.
PracticeMaterial material()
{
    PracticeMaterial m{QStringLiteral("900"), QStringLiteral("英语900句"), {}};
    for (int row = 1; row <= 3; ++row)
        m.sentences << PracticeSentence{
            "900", row, "/c/900.sec", (row - 1) * 100, row * 100, QStringLiteral("E%1").arg(row), "中", false, {}};
    return m;
}

} // namespace

// One controller, MPRIS service and client connection serve every test function, so a test that
// changes the controller's selection or speed must undo it for the tests after it.
class TestMpris : public QObject {
    Q_OBJECT

    QStringList m_log;
    // These are built in declaration order, so m_log must stay above the ports that keep a
    // reference to it, and the ports above m_controller, which takes all four.
    ScriptedEngine m_engine{m_log};
    FakeClock m_clock{m_log};
    RecordingView m_view{m_log};
    RecordingJournal m_journal{m_log};
    PracticeController m_controller{m_engine, m_clock, m_view, m_journal};
    // Counts calls of the raise callback given to PracticeMpris; only Raise should move it.
    int m_raised = 0;
    std::unique_ptr<PracticeMpris> m_mpris;
    // The calls come from a connection of their own, as a media-key daemon's would.
    std::unique_ptr<QDBusConnection> m_client;

    // An asynchronous call: the service answers on this same thread.
    QVariant call(const QString &interface, const QString &method, const QVariantList &args = {})
    {
        // A raw call addressed to the service's well-known name and object path, so it reaches
        // PracticeMpris through the bus as any outside player control would.
        QDBusMessage msg = QDBusMessage::createMethodCall(QString::fromLatin1(PracticeMpris::kService),
                                                          QString::fromLatin1(PracticeMpris::kPath), interface, method);
        msg.setArguments(args);
        // qWaitFor keeps the event loop running while it waits, and the service's handler needs
        // that loop to run in order to answer at all.
        QDBusPendingCall pending = m_client->asyncCall(msg, 5000);
        QDBusPendingCallWatcher watcher(pending);
        // Failures come back as text, not as test failures: player() ignores the result, and a
        // status() read that failed would then fail its comparison.
        if (!QTest::qWaitFor([&watcher] { return watcher.isFinished(); }, 5000))
            return QStringLiteral("error: no answer");
        if (watcher.isError())
            return QStringLiteral("error: ") + watcher.error().message();
        const QDBusMessage reply = watcher.reply();
        // For methods with no return value the argument list is empty and value(0) gives an
        // invalid QVariant.
        return reply.arguments().value(0);
    }
    QVariant player(const QString &method) { return call(QStringLiteral("org.mpris.MediaPlayer2.Player"), method); }
    // Properties.Get wraps the property in a D-Bus variant, hence the QDBusVariant unwrapping
    // before toString.
    QString status()
    {
        const QVariant v = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus")});
        return v.value<QDBusVariant>().variant().toString();
    }

private Q_SLOTS:
    // The material is set before the service exists so the first status read already sees a loaded
    // course; the client connects under its own name so it is a separate connection from the one
    // the service listens on.
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        m_controller.setMaterial(material());
        m_mpris = std::make_unique<PracticeMpris>(m_controller, [this] { ++m_raised; });
        QVERIFY(m_mpris->registerOn(QDBusConnection::sessionBus()));
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("media-keys")));
        QVERIFY(m_client->isConnected());
    }

    // Only the log is reset between tests; the controller's state carries over.
    void init() { m_log.clear(); }

    // The name is already owned by the first registration, so a second registration on another
    // connection must fail.
    void theServiceIsOnTheBus()
    {
        const QVariant names = m_client->interface()->registeredServiceNames().value();
        QVERIFY(names.toStringList().contains(QString::fromLatin1(PracticeMpris::kService)));
        // A second copy cannot take the name.
        PracticeMpris second(m_controller, {});
        QVERIFY(
            !second.registerOn(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"))));
    }

    void playPauseAndStep()
    {
        QCOMPARE(status(), QStringLiteral("Stopped"));
        player(QStringLiteral("PlayPause"));
        // value(0) yields an empty string if PlayPause logged nothing, so the comparison fails
        // instead of reading past the list.
        QCOMPARE(m_log.value(0), QStringLiteral("play 900:0-100@1"));
        QCOMPARE(status(), QStringLiteral("Playing"));
        player(QStringLiteral("Play")); // already playing: nothing
        player(QStringLiteral("Pause"));
        QCOMPARE(status(), QStringLiteral("Paused"));
        player(QStringLiteral("Pause")); // already paused: nothing
        player(QStringLiteral("Play"));
        QCOMPARE(status(), QStringLiteral("Playing"));
        player(QStringLiteral("Next"));
        player(QStringLiteral("Previous"));
        player(QStringLiteral("Stop"));
        QCOMPARE(status(), QStringLiteral("Stopped"));
        // Next stops the play and shows and plays row 2; Previous does the same back to row 1; the
        // repeated Play and Pause add no lines.
        QCOMPARE(m_log, (QStringList{"play 900:0-100@1", "log listen 900:1@1", "pause", "resume", "stop",
                                     "show 900:2 0", "play 900:100-200@1", "log listen 900:2@1", "stop", "show 900:1 0",
                                     "play 900:0-100@1", "log listen 900:1@1", "stop"}));
    }

    // A desktop's media widget shows the sentence and the learner's speed,
    // and may set the speed.
    void metadataAndRate()
    {
        // Each read goes through Properties.Get and is unwrapped from its D-Bus variant.
        const auto get = [this](const char *property) {
            return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                        {QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(property)})
                .value<QDBusVariant>()
                .variant();
        };
        // Index 1 is row 2, hence title E2, track number 2 and the track id ending c900_2.
        m_controller.select(1);
        // Metadata arrives as a marshalled map still held in a QDBusArgument; qdbus_cast turns it
        // into a QVariantMap.
        const QVariantMap metadata = qdbus_cast<QVariantMap>(get("Metadata").value<QDBusArgument>());
        QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("E2"));
        QCOMPARE(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("英语900句"));
        QCOMPARE(metadata.value(QStringLiteral("xesam:trackNumber")).toInt(), 2);
        // A 100-unit sentence is expected as 1 000 000, the MPRIS length in microseconds.
        QCOMPARE(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 1000000);
        QCOMPARE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                 QStringLiteral("/org/orvalen/sentence/c900_2"));
        QCOMPARE(get("Rate").toDouble(), 1.0);
        QCOMPARE(get("MinimumRate").toDouble(), 0.5);
        QCOMPARE(get("MaximumRate").toDouble(), 1.5);
        // Properties.Set takes its value as a D-Bus variant, so 0.75 is wrapped before sending.
        call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
             {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Rate"),
              QVariant::fromValue(QDBusVariant(0.75))});
        QCOMPARE(m_controller.speed(), 0.75);
        QCOMPARE(get("Rate").toDouble(), 0.75);
        // Restores the shared controller for the tests that follow.
        m_controller.setSpeed(1.0);
        m_controller.select(0);
    }

    void raiseShowsTheWindow()
    {
        // Raise has no reply, so the result is ignored; the counter shows the callback ran.
        call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"));
        QCOMPARE(m_raised, 1);
        const QVariant identity = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                       {QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")});
        QCOMPARE(identity.value<QDBusVariant>().variant().toString(), QStringLiteral("Orvalen"));
    }

    // Drops the service at the end of the run, before the controller it was built on.
    void cleanupTestCase() { m_mpris.reset(); }
};

QTEST_GUILESS_MAIN(TestMpris)
#include "tst_mpris.moc"
