// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The decisions around a take, by tables: which take T and C act on and
// which the list selects, why a take that ended is refused, whether a take
// holds speech, how a take and the model played under it settle, and which
// microphone a take records from.
#include "learner/microphonechoice.h"
#include "learner/takechoice.h"
#include "learner/takeundermodel.h"
#include "learner/takeverdict.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace orvalen;

namespace {

// Takes newest first, as the store lists them; ids named by their digits,
// "x" after one marks its file as gone.
QList<TakeInfo> takesFrom(const QString &listing)
{
    QList<TakeInfo> takes;
    for (const QString &part : listing.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        TakeInfo take;
        // A part such as "9x" gives id 9 with missing set, while "5" gives id 5 with missing
        // clear.
        take.missing = part.endsWith(QLatin1Char('x'));
        // The copy is needed because part is const; removing every 'x' leaves only the digits for
        // toLongLong.
        take.id = QString(part).remove(QLatin1Char('x')).toLongLong();
        takes.append(take);
    }
    return takes;
}

// Builds a 16 kHz take of the given length from one of the named kinds; any other kind, such as
// "silence", leaves every sample zero. For example, 4.3 s gives 68800 samples.
TakeAudio signalOf(const QString &kind, double seconds)
{
    TakeAudio take;
    take.sampleRate = 16000;
    take.samples.assign(std::size_t(seconds * take.sampleRate), 0);
    // A fixed seed makes the room noise, and so the verdict on it, the same on every run.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (std::size_t i = 0; i < take.samples.size(); ++i) {
        const double t = double(i) / take.sampleRate;
        double v = 0.0;
        if (kind == QLatin1String("room noise")) // about -70 dBFS
            v = 0.0003 * noise(random);
        else if (kind == QLatin1String("a word in silence") && t >= 1.0 && t < 1.4)
            v = 0.3 * std::sin(2 * M_PI * 180 * t) + 0.1 * std::sin(2 * M_PI * 360 * t);
        else if (kind == QLatin1String("quiet voice")) // about -42 dBFS
            v = 0.011 * std::sin(2 * M_PI * 200 * t);
        // Clamping to [-1, 1] before scaling by 32767 keeps the rounded value inside int16. The
        // word's two tones together stay below 0.4, about 13100, and the quiet voice peaks near
        // 360.
        take.samples[i] = std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    }
    return take;
}

} // namespace

class TestTakeDecisions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void takeInHandAndSelection_data()
    {
        QTest::addColumn<QString>("takes");
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<qint64>("justKept");
        QTest::addColumn<qint64>("inHand"); // with the selection as it was; 0 for none
        QTest::addColumn<qint64>("selectAfter");

        QTest::newRow("nothing yet") << "" << qint64(0) << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("no selection: the newest") << "9 5 2" << qint64(0) << qint64(0) << qint64(9) << qint64(9);
        QTest::newRow("an older take selected stays in hand")
            << "9 5 2" << qint64(5) << qint64(0) << qint64(5) << qint64(5);
        // The take in hand is still judged by the old selection 5, while the just-kept 9 takes the
        // selection afterwards.
        QTest::newRow("a take just kept takes the selection")
            << "9 5 2" << qint64(5) << qint64(9) << qint64(5) << qint64(9);
        // Take 5 is no longer listed, so the newest, 9, is both in hand and selected.
        QTest::newRow("the selected take was deleted") << "9 2" << qint64(5) << qint64(0) << qint64(9) << qint64(9);
        // The missing mark on 9 does not stop it from being taken as the newest.
        QTest::newRow("a take whose file is gone is still in hand")
            << "9x 5" << qint64(0) << qint64(0) << qint64(9) << qint64(9);
        // Take 8 is not in this list, so the just-kept id is ignored and 3 stays selected.
        QTest::newRow("kept for another sentence: the list keeps its own")
            << "4 3" << qint64(3) << qint64(8) << qint64(3) << qint64(3);
    }

    void takeInHandAndSelection()
    {
        QFETCH(QString, takes);
        QFETCH(qint64, selected);
        QFETCH(qint64, justKept);
        QFETCH(qint64, inHand);
        QFETCH(qint64, selectAfter);
        const QList<TakeInfo> list = takesFrom(takes);
        const auto hand = takeInHand(list, selected);
        // A null result from takeInHand is compared as id 0, matching the data's 0 for none.
        QCOMPARE(hand ? hand->id : 0, inHand);
        QCOMPARE(takeToSelect(list, selected, justKept), selectAfter);
    }

    void refusalOnEnd_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<double>("ran");
        QTest::addColumn<double>("recorded");
        QTest::addColumn<int>("refusal");

        QTest::newRow("a whole take") << false << 2.0 << 1.95 << int(TakeRefusal::None);
        QTest::newRow("stopped at once, nothing delivered yet: too short")
            << false << 0.08 << 0.0 << int(TakeRefusal::TooShort);
        // Here 0.05 s arrived but the run lasted only 0.08 s, and the table expects too short, as
        // when nothing was delivered.
        QTest::newRow("stopped at once, a block delivered") << false << 0.08 << 0.05 << int(TakeRefusal::TooShort);
        // A 1.5 s run with nothing recorded is no sound, but 0.1 s delivered over the same run
        // counts as too short instead.
        QTest::newRow("ran a while, nothing came") << false << 1.5 << 0.0 << int(TakeRefusal::NoSound);
        QTest::newRow("ran a while, a scrap came") << false << 1.5 << 0.1 << int(TakeRefusal::TooShort);
        QTest::newRow("the microphone failed early") << true << 1.0 << 0.0 << int(TakeRefusal::MicrophoneFailed);
        // A failure after 2.0 s was recorded refuses nothing, so that take is kept.
        QTest::newRow("the microphone failed after a whole take") << true << 3.0 << 2.0 << int(TakeRefusal::None);
        // With 0.2 s run and recorded, this is the shortest length these rows accept.
        QTest::newRow("just long enough") << false << 0.2 << 0.2 << int(TakeRefusal::None);
    }

    void refusalOnEnd()
    {
        QFETCH(bool, failed);
        QFETCH(double, ran);
        QFETCH(double, recorded);
        QFETCH(int, refusal);
        const TakeRefusal got = orvalen::refusalOnEnd(failed, ran, recorded);
        QCOMPARE(int(got), refusal);
        // For every row, the message must be empty exactly when there is no refusal.
        QCOMPARE(refusalMessage(got).isEmpty(), got == TakeRefusal::None);
    }

    void refusalMessagesSayWhy()
    {
        // NoSpeech never comes out of refusalOnEnd in the table above, so its message is checked
        // here on its own. Each check asks only that the text contain the given fragment.
        QVERIFY(refusalMessage(TakeRefusal::TooShort).contains(QStringLiteral("太短")));
        QVERIFY(refusalMessage(TakeRefusal::NoSpeech).contains(QStringLiteral("没有听到说话声")));
        QVERIFY(refusalMessage(TakeRefusal::NoSound).contains(QStringLiteral("没有送来任何声音")));
    }

    void speechInATake_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("speech");

        // Zeros and low noise must both count as no speech. The word lasts only 0.4 s of 3 s, and
        // the voice stays near -42 dBFS, yet both must count as speech.
        QTest::newRow("digital silence") << "silence" << 4.3 << false;
        QTest::newRow("a quiet room") << "room noise" << 7.5 << false;
        QTest::newRow("one word between silences") << "a word in silence" << 3.0 << true;
        QTest::newRow("a quiet voice throughout") << "quiet voice" << 2.0 << true;
    }

    void speechInATake()
    {
        QFETCH(QString, kind);
        QFETCH(double, seconds);
        QFETCH(bool, speech);
        QCOMPARE(takeHasSpeech(signalOf(kind, seconds)), speech);
    }

    // Events: "start" (with the model) or "start alone", "auto" / "hand" (the
    // recording ends), "kept" (the take is kept or refused), "model" (the
    // model ends or something else plays). Outputs: "stop model", "settled".
    void takeUnderModel_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("expected");

        // The recording ends by itself and is kept while the model still plays, so nothing settles
        // until the model event.
        QTest::newRow("the learner falls silent early: the model plays on, the take waits for it")
            << QStringList{"start", "auto", "kept", "model"} << QStringList{"settled"};
        QTest::newRow("the model ends before the take is kept")
            << QStringList{"start", "model", "auto", "kept"} << QStringList{"settled"};
        // The second model event comes after the take has settled and must not report settled
        // again.
        QTest::newRow("the time runs out after the model")
            << QStringList{"start", "model", "auto", "kept", "model"} << QStringList{"settled"};
        // Only a recording ended by hand while a model plays asks for the model to be stopped.
        QTest::newRow("stopped by hand: the model stops too")
            << QStringList{"start", "hand", "kept"} << QStringList{"stop model", "settled"};
        QTest::newRow("no model: settled once kept")
            << QStringList{"start alone", "auto", "kept"} << QStringList{"settled"};
        QTest::newRow("no model, by hand: nothing to stop")
            << QStringList{"start alone", "hand", "kept"} << QStringList{"settled"};
        // Calling takeDone on a fresh flow that was never started still settles.
        QTest::newRow("a take kept without a recording") << QStringList{"kept"} << QStringList{"settled"};
    }

    void takeUnderModel()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, expected);
        TakeUnderModel flow;
        QStringList got;
        for (const QString &e : events) {
            if (e == QLatin1String("start"))
                flow.start(true);
            else if (e == QLatin1String("start alone"))
                flow.start(false);
            else if (e == QLatin1String("auto") || e == QLatin1String("hand")) {
                // The argument is true for an end by hand. A true result means the caller must
                // stop the model.
                if (flow.recordingEnded(e == QLatin1String("hand")))
                    got << QStringLiteral("stop model");
            } else if (e == QLatin1String("kept")) {
                // takeDone and modelEnded return true only at the call that settles the take, so
                // each "settled" in the expected list stands for one such call.
                if (flow.takeDone())
                    got << QStringLiteral("settled");
            } else if (e == QLatin1String("model")) {
                if (flow.modelEnded())
                    got << QStringLiteral("settled");
            } else {
                // An unknown event name fails the test, so a typo in the data cannot pass
                // silently.
                QFAIL(qPrintable(e));
            }
        }
        QCOMPARE(got, expected);
    }

    void microphoneChoice_data()
    {
        // Two sources, a listing the server answered, and "usb" as the server's default.
        const SoundSources two{true,
                               {{QStringLiteral("mic"), QStringLiteral("Built-in")},
                                {QStringLiteral("usb"), QStringLiteral("USB headset")}},
                               QStringLiteral("usb")};
        QTest::addColumn<SoundSources>("sources");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("use");
        QTest::addColumn<QStringList>("labels");

        // The first label names the default and, when the default is listed, puts its description
        // in parentheses; each source's description follows in listed order.
        const QStringList bothLabels{QStringLiteral("系统默认（USB headset）"), QStringLiteral("Built-in"),
                                     QStringLiteral("USB headset")};
        QTest::newRow("the server's default, whichever it is") << two << QString() << QString() << bothLabels;
        QTest::newRow("a source chosen") << two << QStringLiteral("mic") << QStringLiteral("mic") << bothLabels;
        // Since "gone" is not listed, microphoneToUse returns empty, meaning the default, while
        // the entries keep the choice as an extra marked entry at the end.
        QTest::newRow("the chosen source unplugged: the default, the choice kept")
            << two << QStringLiteral("gone") << QString()
            << (bothLabels + QStringList{QStringLiteral("gone（现在不在）")});
        // An empty SoundSources has no answer, so the choice is passed through as it is. It is
        // shown as a marked entry after a default label with no description.
        QTest::newRow("no server answered: the choice is tried")
            << SoundSources{} << QStringLiteral("mic") << QStringLiteral("mic")
            << QStringList{QStringLiteral("系统默认"), QStringLiteral("mic（现在不在）")};
        // When the default's name is absent from the listing, the default's label carries no
        // description.
        QTest::newRow("a default the list lacks")
            << SoundSources{true, two.sources, QStringLiteral("odd")} << QString() << QString()
            << QStringList{QStringLiteral("系统默认"), QStringLiteral("Built-in"), QStringLiteral("USB headset")};
    }

    void microphoneChoice()
    {
        QFETCH(SoundSources, sources);
        QFETCH(QString, chosen);
        QFETCH(QString, use);
        QFETCH(QStringList, labels);
        // An empty result means recording from the server's default source.
        QCOMPARE(microphoneToUse(chosen, sources), use);
        QStringList got;
        for (const MicrophoneEntry &e : microphoneEntries(sources, chosen))
            got << e.label;
        QCOMPARE(got, labels);
    }
};

QTEST_MAIN(TestTakeDecisions)
#include "tst_takedecisions.moc"
