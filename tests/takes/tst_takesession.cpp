// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The take session by tables: each row starts from a sentence (with or
// without a take already kept), plays a list of events (keys, the
// microphone's ends, the workers' answers, the host's playback ends, a fake
// clock) and states the whole conversation that follows. The store is a
// real one over a database in a temporary folder.
#include "analysis/comparison.h"
#include "learner/takestore.h"
#include "learner/takeverdict.h"
#include "scriptedtakeports.h"
#include "takes/takesession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <deque>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// This connection is removed by name only after the scope that uses it has closed.
const QString kConnection = QStringLiteral("takesession-test");

// Sentence 17 becomes course "900", row 3, with the model spanning 0 to 250.
ShadowingSentence sentenceOf(qint64 id, const QString &audio)
{
    return {QStringLiteral("900"), int(id) - 14, id, audio, 0, 250};
}

} // namespace

// One data-driven slot. Each row describes a whole conversation with the session over scripted
// ports and a real store.
class TestTakeSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversation_data()
    {
        // Each earlier take is stored one fake second after the last, so the ids run 1 to n. The
        // list shows the newest first, as in "#3 2.5, #2 1.0, #1 1.0".
        QTest::addColumn<int>("takesBefore"); // takes of the sentence already kept (1 s each)
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("expected");

        // The first R starts the take after a "stop" of playback. The second R calls capture.stop,
        // which reports the 1.5 s take at once, so "capture stop" comes before "recording off".
        // "settled" arrives only after the worker answers the keep.
        QTest::newRow("R, R: recorded, kept on a worker, listed and selected, settled")
            << 0 << QStringList{"R", "R", "written"}
            << QStringList{"stop",
                           "capture default max 7",
                           "recording",
                           "say 正在录音……说完停一下会自动结束。",
                           "capture stop",
                           "recording off",
                           "prepare capture",
                           "keep 1.5 s",
                           "list [#1 1.5] #1",
                           "takes changed",
                           "settled"};
        // Take #1 was picked by hand, but the newly kept 2.5 s take becomes #3 and is selected. T
        // and C then act on #3.
        QTest::newRow("the take just kept is selected: T plays it and C compares it")
            << 2 << QStringList{"select 1", "say 2.5", "R", "R", "written", "T", "C"}
            << QStringList{"stop",
                           "capture default max 7",
                           "recording",
                           "say 正在录音……说完停一下会自动结束。",
                           "capture stop",
                           "recording off",
                           "prepare capture",
                           "keep 2.5 s",
                           "list [#3 2.5, #2 1.0, #1 1.0] #3",
                           "takes changed",
                           "settled",
                           "play #3@0",
                           "say 正在分析……",
                           "analysing",
                           "compare #3 with 17"};
        // Here select replaces the default choice. T plays #1 from 0, and C compares #1 with
        // sentence 17.
        QTest::newRow("a take selected by hand is the one T and C act on")
            << 2 << QStringList{"select 1", "T", "C"}
            << QStringList{"play #1@0", "say 正在分析……", "analysing", "compare #1 with 17"};
        // A 0.1 s take never reaches the worker, so there is no "keep" line. The learner gets the
        // too-short refusal, and the take still settles.
        QTest::newRow("too short: told so, not kept")
            << 0 << QStringList{"say 0.1", "R", "R"} << QStringList{"stop",
                                                                    "capture default max 7",
                                                                    "recording",
                                                                    "say 正在录音……说完停一下会自动结束。",
                                                                    "capture stop",
                                                                    "recording off",
                                                                    "prepare capture",
                                                                    "say " + refusalMessage(TakeRefusal::TooShort),
                                                                    "settled"};
        // "auto" ends the capture without stop(), so there is no "capture stop" line. The worker's
        // no-speech answer becomes the message, and nothing is listed.
        QTest::newRow("no speech in it: the worker does not write it, the learner is told")
            << 0 << QStringList{"R", "auto", "nospeech"}
            << QStringList{"stop",          "capture default max 7",
                           "recording",     "say 正在录音……说完停一下会自动结束。",
                           "recording off", "prepare capture",
                           "keep 1.5 s",    "say " + refusalMessage(TakeRefusal::NoSpeech),
                           "settled"};
        // A keep answered with a reason shows that reason verbatim. No list or takes-changed
        // follows, only "settled".
        QTest::newRow("the file cannot be written: told why, nothing listed")
            << 0 << QStringList{"R", "auto", "unwritten"}
            << QStringList{
                   "stop",          "capture default max 7", "recording",  "say 正在录音……说完停一下会自动结束。",
                   "recording off", "prepare capture",       "keep 1.5 s", "say 磁盘已满",
                   "settled"};
        // The capture is marked idle before the refusal is reported. The refusal text is shown, no
        // keep happens, and the take settles.
        QTest::newRow("the microphone refuses: told why, settled")
            << 0 << QStringList{"R", "refuse"}
            << QStringList{"stop",
                           "capture default max 7",
                           "recording",
                           "say 正在录音……说完停一下会自动结束。",
                           "recording off",
                           "prepare capture",
                           "say 麦克风没有送来任何声音",
                           "settled"};
        // start() fails, so there is no "recording" line and the capture error is shown. T then
        // finds no take to play.
        QTest::newRow("no microphone: told why, nothing records")
            << 0 << QStringList{"nomic", "R", "T"}
            << QStringList{"stop", "capture default max 7", "say 没有找到麦克风", "say 这句还没有录音。"};
        // The model is heard 0.4 s after it was asked for; what the take
        // holds from before is cut.
        QTest::newRow("under the model: a stop by hand stops both, the take lined up by the latency")
            << 0 << QStringList{"L", "heard 400", "tick 1500", "L", "written"}
            << QStringList{"stop",
                           "capture default max 7",
                           "recording under the model",
                           "play model@0",
                           "say 原声开始播放，跟着说……",
                           "capture stop",
                           "recording off",
                           "stop",
                           "prepare capture",
                           "keep 1.1 s",
                           "list [#1 1.1] #1",
                           "takes changed",
                           "settled"};
        // The take ends by itself, so there is no capture stop and no "stop" of the model. The
        // keep is answered, but "settled" appears only after the final "end" of the model.
        QTest::newRow("under the model: an automatic stop lets the model play on; settled at its end")
            << 0 << QStringList{"say 0.6", "L", "auto", "written", "end"}
            << QStringList{"stop",
                           "capture default max 7",
                           "recording under the model",
                           "play model@0",
                           "say 原声开始播放，跟着说……",
                           "recording off",
                           "prepare capture",
                           "keep 0.6 s",
                           "list [#1 0.6] #1",
                           "takes changed",
                           "settled"};
        // The model ends first, and "settled" is held until the keep is answered.
        QTest::newRow("the model ends before the take is kept: settled once it is")
            << 0 << QStringList{"L", "auto", "end", "written"}
            << QStringList{"stop",
                           "capture default max 7",
                           "recording under the model",
                           "play model@0",
                           "say 原声开始播放，跟着说……",
                           "recording off",
                           "prepare capture",
                           "keep 1.5 s",
                           "list [#1 1.5] #1",
                           "takes changed",
                           "settled"};
        // The first take is kept, but the model never reports its end. The new R starts another
        // recording, and "settled" is never logged for the old take.
        QTest::newRow("a new take before the last one settled: the old settle is not the new one's")
            << 0 << QStringList{"L", "auto", "written", "R"}
            << QStringList{"stop",
                           "capture default max 7",
                           "recording under the model",
                           "play model@0",
                           "say 原声开始播放，跟着说……",
                           "recording off",
                           "prepare capture",
                           "keep 1.5 s",
                           "list [#1 1.5] #1",
                           "takes changed",
                           "stop",
                           "capture default max 7",
                           "recording",
                           "say 正在录音……说完停一下会自动结束。"};
        // After the comparison is shown, the first "end" moves from the model to the matched copy
        // ("matched" is the path relative to the folder). The second "end" ends the comparison.
        // The clicks then play the model from 120 and take #1 from 30.
        QTest::newRow("C: the model, then the take at the model's loudness, then ended; clicks play from there")
            << 1 << QStringList{"C", "compared", "end", "end", "click model 120", "click #1 30"}
            << QStringList{"say 正在分析……", "analysing",        "compare #1 with 17",
                           "analysed",       "comparison of 17", "say 先放原声，再放你的录音（音量已调 3.0 dB）。",
                           "shown",          "play model@0",     "play matched@0",
                           "compare ended",  "play model@120",   "play #1@30"};
        // No take is kept, so the message comes at once. "compare ended" is queued and appears
        // only when events are processed after the call.
        QTest::newRow("C with no take: told, ended after the call")
            << 0 << QStringList{"C"} << QStringList{"say 这句还没有可以对比的录音。", "compare ended"};
        // A comparison answered with a reason shows it after the fixed prefix, and the comparison
        // still ends.
        QTest::newRow("C that cannot be made: told why, ended")
            << 1 << QStringList{"C", "comparefail"}
            << QStringList{"say 正在分析……",       "analysing",    "compare #1 with 17", "analysed",
                           "say 无法对比：坏文件", "compare ended"};
        // Moving to 18 lists its empty takes and prepares the capture and model. When the old
        // answer arrives, only "analysed" and "compare ended" follow.
        QTest::newRow("the learner moves on while it is analysed: nothing shown or played")
            << 1 << QStringList{"C", "sentence 18", "compared"}
            << QStringList{"say 正在分析……",  "analysing",        "compare #1 with 17", "list [] #0",
                           "prepare capture", "analyse model 18", "analysed",           "compare ended"};
        // The file of take #1 is removed on disk. Both T and C answer with the missing-file
        // message, and C still ends.
        QTest::newRow("a take whose file is gone: listed, never played or compared")
            << 1 << QStringList{"lose", "T", "C"}
            << QStringList{"say 这遍录音的文件不见了，无法播放。", "say 这遍录音的文件不见了，无法播放。",
                           "compare ended"};
        // Deleting the selected take while its model plays stops playback and ends the comparison
        // before the emptied list is shown.
        QTest::newRow("deleting the take being compared stops it and ends the comparison")
            << 1 << QStringList{"C", "compared", "delete"}
            << QStringList{"say 正在分析……", "analysing",        "compare #1 with 17",
                           "analysed",       "comparison of 17", "say 先放原声，再放你的录音（音量已调 3.0 dB）。",
                           "shown",          "play model@0",     "stop",
                           "compare ended",  "list [] #0",       "takes changed"};
        // Each toggle relists the take with the star added or removed and emits takes-changed.
        QTest::newRow("a star, on and off")
            << 1 << QStringList{"star", "star"}
            << QStringList{"list [#1 1.0★] #1", "takes changed", "list [#1 1.0] #1", "takes changed"};
        // Leaving 17 stops and keeps the take for 17. 18 is listed empty, and the keep's answer
        // changes and settles without relisting. Returning to 17 lists #1.
        QTest::newRow("moving on while a take records: it stops and is kept for its own sentence")
            << 0 << QStringList{"R", "sentence 18", "written", "sentence 17"}
            << QStringList{
                   "stop",         "capture default max 7", "recording",        "say 正在录音……说完停一下会自动结束。",
                   "capture stop", "recording off",         "prepare capture",  "keep 1.5 s",
                   "list [] #0",   "prepare capture",       "analyse model 18", "takes changed",
                   "settled",      "list [#1 1.5] #1",      "prepare capture",  "analyse model 17"};
        // Two sources are passed in, but the view reports three entries. Choosing "usb" is
        // announced, and the next capture uses it.
        QTest::newRow("the chosen microphone records; the choice is told")
            << 0 << QStringList{"microphones", "choose usb", "R"}
            << QStringList{"microphones 3, chosen ''", "chosen usb", "stop",
                           "capture usb max 7",        "recording",  "say 正在录音……说完停一下会自动结束。"};
        // With an empty audio path the list says "no audio", and R logs nothing at all.
        QTest::newRow("a sentence without audio: nothing records or is prepared")
            << 0 << QStringList{"silent sentence", "R"} << QStringList{"list [] #0 no audio"};
        // The second esc and the "end" after the stop add nothing.
        QTest::newRow("Esc stops the take playing; nothing ends twice")
            << 1 << QStringList{"T", "esc", "esc", "end"} << QStringList{"play #1@0", "stop"};
    }

    void conversation()
    {
        QFETCH(int, takesBefore);
        QFETCH(QStringList, events);
        QFETCH(QStringList, expected);

        QTemporaryDir dir;
        QStringList log;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
            db.setDatabaseName(dir.filePath(QStringLiteral("learner.db")));
            QVERIFY(db.open());
            QString error;
            QVERIFY(createTakesSchema(db, &error));
            TakeStore store(db, dir.filePath(QStringLiteral("takes")));
            const QString model = dir.filePath(QStringLiteral("model.wav"));
            // Takes of sentences 17 and 18 are named "#id". Other paths under the temporary folder
            // lose the folder prefix, so the matched copy logs as "matched".
            const PathNames names = [&store, &dir](const QString &path) {
                for (qint64 id : {17, 18})
                    for (const TakeInfo &t : store.takes({QStringLiteral("900"), id}))
                        if (t.path == path)
                            return QStringLiteral("#%1").arg(t.id);
                return path.startsWith(dir.path()) ? path.mid(dir.path().size() + 1) : path;
            };
            FakeClock clock;
            ScriptedCapture capture(log);
            ScriptedWork work(log, names);
            ScriptedPlayback playback(log, names);
            RecordingView view(log);
            // Here the session plays through the scripted playback, whose "heard" time is set by
            // the rows.
            TakeSession session(store, capture, work, playback, clock);
            capture.session = &session;
            // Session signals are logged directly, so where they fall among the port calls is part
            // of what each row states.
            QObject::connect(&session, &TakeSession::takesChanged, [&log] { log << QStringLiteral("takes changed"); });
            QObject::connect(&session, &TakeSession::takeSettled, [&log] { log << QStringLiteral("settled"); });
            QObject::connect(&session, &TakeSession::compareEnded, [&log] { log << QStringLiteral("compare ended"); });
            QObject::connect(&session, &TakeSession::comparisonShown, [&log] { log << QStringLiteral("shown"); });
            QObject::connect(&session, &TakeSession::microphoneChosen,
                             [&log](const QString &name) { log << QStringLiteral("chosen ") + name; });

            QDir().mkpath(store.folder());
            for (int k = 0; k < takesBefore; ++k) {
                // The clock moves before each take, so each earlier take gets its own time and its
                // own path.
                clock.advance(1000);
                const QString path = store.newTakePath({QStringLiteral("900"), 17}, clock.utcNow());
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                QVERIFY(store.add({QStringLiteral("900"), 17}, 3, path, 1000, clock.utcNow(), &error));
            }
            // The view is attached before the sentence, so the initial list goes to the view. The
            // log is then cleared.
            session.setView(&view);
            session.setSentence(sentenceOf(17, model));
            QCoreApplication::processEvents();
            log.clear();

            for (const QString &e : events) {
                // The argument is the text after the first space. "say" sets only the length of
                // the next take, "heard" sets when the model counts as heard relative to the fake
                // clock, and "tick" moves that clock.
                const QString arg = e.section(QLatin1Char(' '), 1);
                if (e == QLatin1String("R"))
                    session.toggleRecording();
                else if (e == QLatin1String("L"))
                    session.recordWhileListening();
                else if (e == QLatin1String("T"))
                    session.playTake();
                else if (e == QLatin1String("C"))
                    session.compareTake();
                else if (e == QLatin1String("star"))
                    session.toggleStar();
                else if (e == QLatin1String("delete"))
                    session.deleteTake(session.selected());
                else if (e == QLatin1String("esc"))
                    session.stopPlaying();
                else if (e == QLatin1String("end"))
                    session.playbackFinished();
                else if (e.startsWith(QLatin1String("select ")))
                    session.select(arg.toLongLong());
                else if (e.startsWith(QLatin1String("say ")))
                    capture.seconds = arg.toDouble();
                else if (e == QLatin1String("auto"))
                    capture.end(); // the learner fell silent, or the time ran out
                else if (e == QLatin1String("refuse"))
                    capture.recording = false, session.captureRefused(QStringLiteral("麦克风没有送来任何声音"));
                else if (e == QLatin1String("nomic"))
                    capture.microphone = false;
                else if (e.startsWith(QLatin1String("heard ")))
                    playback.heardFrom = clock.now() + std::chrono::milliseconds(arg.toInt());
                else if (e.startsWith(QLatin1String("tick ")))
                    clock.advance(arg.toInt());
                else if (e == QLatin1String("written"))
                    QVERIFY(work.answerKeep(QString()));
                else if (e == QLatin1String("unwritten"))
                    QVERIFY(work.answerKeep(QStringLiteral("磁盘已满")));
                else if (e == QLatin1String("nospeech"))
                    QVERIFY(work.answerKeep(refusalMessage(TakeRefusal::NoSpeech)));
                else if (e == QLatin1String("compared"))
                    QVERIFY(work.answerCompare(dir.filePath(QStringLiteral("matched"))));
                else if (e == QLatin1String("comparefail"))
                    QVERIFY(work.answerCompare(QString(), QStringLiteral("坏文件")));
                else if (e.startsWith(QLatin1String("sentence ")))
                    session.setSentence(sentenceOf(arg.toLongLong(), model));
                else if (e == QLatin1String("silent sentence"))
                    session.setSentence(sentenceOf(19, QString()));
                else if (e == QLatin1String("lose"))
                    QVERIFY(QFile::remove(session.takes().first().path));
                else if (e.startsWith(QLatin1String("click ")))
                    session.playFrom(arg.section(QLatin1Char(' '), 0, 0) == QLatin1String("model")
                                         ? model
                                         : session.takes().first().path,
                                     arg.section(QLatin1Char(' '), 1).toInt());
                else if (e == QLatin1String("microphones"))
                    session.setMicrophones(SoundSources{true,
                                                        {{QStringLiteral("mic"), QStringLiteral("Built-in")},
                                                         {QStringLiteral("usb"), QStringLiteral("USB headset")}},
                                                        QStringLiteral("mic")},
                                           QString());
                else if (e.startsWith(QLatin1String("choose ")))
                    session.chooseMicrophone(arg);
                else
                    QFAIL(qPrintable(QStringLiteral("unknown event ") + e));
                // What the session queued for after the call comes now.
                QCoreApplication::processEvents();
            }
            // The view is detached before the session and ports are destroyed at the end of the
            // scope.
            session.setView(nullptr);
        }
        QSqlDatabase::removeDatabase(kConnection);
        // On a mismatch both transcripts are printed whole, one entry per line.
        if (log != expected) {
            qWarning().noquote() << "actual:\n  " + log.join(QStringLiteral("\n  "));
            qWarning().noquote() << "expected:\n  " + expected.join(QStringLiteral("\n  "));
        }
        QCOMPARE(log, expected);
    }
};

QTEST_GUILESS_MAIN(TestTakeSession)
#include "tst_takesession.moc"
