// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The practice window's side of a take session, by tables: a drill's record
// and compare steps, the learner's own plays on the window's engine, and
// what is and is not taken for the end of what the session asked to play.
// Each row plays a list of events and states the conversation that follows.
#include "learner/takestore.h"
#include "learner/takeverdict.h"
#include "scriptedtakeports.h"
#include "takes/practicetakehost.h"
#include "takes/takesession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// The connection is opened by name inside the inner scope of conversation() and removed by that
// name after the scope closes. By then the database handle and the store have been destroyed, so
// nothing still uses the connection when it is removed.
const QString kConnection = QStringLiteral("practicetakehost-test");

// The window's engine: what it is asked to play, by file name.
class ScriptedEngine final : public PracticeEngine {
public:
    // Every port in this test writes into the same log, so the order of calls across the engine,
    // capture, worker and view shows up as one transcript.
    ScriptedEngine(QStringList &log, PathNames names) : m_log(log), m_names(std::move(names)) {}
    // Speed is ignored. The path is logged through the names function, so a take of sentence 17
    // shows as "#id" and any other file as its base name, for example "model" or "matched".
    bool playSpan(const QString &path, std::int32_t start, std::int32_t end, double) override
    {
        // One armed failure fails exactly one call. It resets itself, logs "cannot play" and
        // returns false, and it neither calls aboutToPlay nor marks the engine as playing.
        if (failNext) {
            failNext = false;
            m_log << QStringLiteral("cannot play");
            return false;
        }
        // aboutToPlay runs before the play is logged. In this test it calls
        // host.engineAboutToPlay, so the host hears of every play before it begins, including
        // plays the host did not ask for, such as the "other" event.
        if (aboutToPlay)
            aboutToPlay();
        m_log << QStringLiteral("play %1 %2-%3").arg(m_names(path)).arg(start).arg(end);
        m_playing = true;
        return true;
    }
    void pause() override {}
    bool resume() override { return true; }
    // "stop" is logged only while a span is playing, so stopping an idle engine leaves no line. In
    // the compare-cancel row it appears once, because the model was playing.
    void stop() override
    {
        if (m_playing)
            m_log << QStringLiteral("stop");
        m_playing = false;
    }
    void setSpeed(double) override {}

    bool failNext = false;
    std::function<void()> aboutToPlay;

private:
    QStringList &m_log;
    PathNames m_names;
    // Only a successful playSpan sets this and only stop() clears it. The "end" event goes to the
    // host, not here, so it stays set after a span ends.
    bool m_playing = false;
};

// Only what the learner reads.
class SaidView final : public TakeSessionView {
public:
    // Only non-empty messages are logged, and every other view call is dropped. The transcripts
    // here therefore hold the host's and session's answers and what the learner reads, never the
    // take lists.
    explicit SaidView(QStringList &log) : m_log(log) {}
    void showTakes(const QList<TakeInfo> &, std::int64_t, bool) override {}
    void showMessage(const QString &text) override
    {
        if (!text.isEmpty())
            m_log << QStringLiteral("say ") + text;
    }
    void showRecording(bool, bool) override {}
    void showLevel(double, bool, bool) override {}
    void showMicrophones(const QList<MicrophoneEntry> &, const QString &) override {}
    void showAnalysing(bool) override {}
    void showComparison(const std::shared_ptr<const Comparison> &, const ShadowingSentence &, const QString &) override
    {}

private:
    QStringList &m_log;
};

// Builds a practice sentence from an id. It uses course "900", the same one the rows' takes are
// stored under.
PracticeSentence practiceSentence(qint64 id, const QString &audio)
{
    PracticeSentence s;
    s.course = QStringLiteral("900");
    // The row is the id minus 14, so sentence 17 gets row 3.
    s.row = int(id) - 14;
    s.id = id;
    s.audioPath = audio;
    s.start = 0;
    // The span 0 to 250 is what the drill's model plays, and it appears in the log as "play model
    // 0-250".
    s.end = 250;
    return s;
}

} // namespace

class TestPracticeTakeHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversation_data()
    {
        // When true, one 1000 ms take of sentence 17 is stored before the row starts. It is listed
        // as "#1" and plays as "1.0" seconds long.
        QTest::addColumn<bool>("takeBefore"); // the sentence has a take already
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("expected");

        // The maximum of 3 comes from the 3000 ms that recordTake is given. "auto" ends the
        // capture by itself, and "step ended" arrives only after the worker answers the keep.
        QTest::newRow("record step: ends once the take is kept") << false << QStringList{"record 17", "auto", "written"}
                                                                 << QStringList{"capture default max 3",
                                                                                "say 正在录音……说完停一下会自动结束。",
                                                                                "record: yes",
                                                                                "prepare capture",
                                                                                "keep 1.5 s",
                                                                                "step ended"};
        // The model is played on the engine with the drill's span, not through a session playback
        // call. After the step has ended, the last "end" adds nothing.
        QTest::newRow("record step under the model: the model is the drill's, not the learner's")
            << false << QStringList{"shadow 17", "auto", "written", "end"}
            << QStringList{"capture default max 3",
                           "play model 0-250",
                           "say 原声开始播放，跟着说……",
                           "record: yes",
                           "prepare capture",
                           "keep 1.5 s",
                           "step ended"};
        // Sentence 18 is not the one on show, so it is refused without any capture. Once "nomic"
        // is set, capture of 17 starts, fails with the microphone message, and recordTake returns
        // false.
        QTest::newRow("record step of a sentence not on show, or with no microphone: refused")
            << false << QStringList{"record 18", "nomic", "record 17"}
            << QStringList{"record: no", "capture default max 3", "say 没有找到麦克风", "record: no"};
        // The 3.0 dB in the message comes from answerCompare's fixed gain. The first "end"
        // finishes the model and starts the matched copy over 0-999999, and the second "end"
        // finishes the step.
        QTest::newRow("compare step: the model, the take at its loudness, then the step ends")
            << true << QStringList{"compare 17", "compared", "end", "end"}
            << QStringList{"say 正在分析……",   "compare #1 with 17",
                           "compare: yes",     "say 先放原声，再放你的录音（音量已调 3.0 dB）。",
                           "play model 0-250", "play matched 0-999999",
                           "step ended"};
        // With no take before, sentence 17 has nothing to compare, and 18 is not on show.
        QTest::newRow("compare step without a take, or of another sentence: refused")
            << false << QStringList{"compare 17", "compare 18"} << QStringList{"compare: no", "compare: no"};
        // The learner's T goes through the host, which first calls its stop-drill callback and
        // then plays take #1 on the engine. The later "end" is not reported as the end of a step.
        QTest::newRow("the learner's own T ends a drill first")
            << true << QStringList{"T", "end"} << QStringList{"stop drill", "play #1 0-999999"};
        // "failnext" makes the play of the matched copy fail. The learner is told, and "step
        // ended" still follows, even though the last "end" finds nothing playing.
        QTest::newRow("a take that cannot be played: told, the comparison goes on to its end")
            << true << QStringList{"compare 17", "compared", "failnext", "end"}
            << QStringList{"say 正在分析……",
                           "compare #1 with 17",
                           "compare: yes",
                           "say 先放原声，再放你的录音（音量已调 3.0 dB）。",
                           "play model 0-250",
                           "cannot play",
                           "say 这遍录音无法播放，文件可能已损坏。",
                           "step ended"};
        // The "other" span starts through the engine's own playSpan, so aboutToPlay tells the host
        // before it plays. The following "end" then yields no "step ended".
        QTest::newRow("something else plays meanwhile: its end is not the comparison's")
            << true << QStringList{"compare 17", "compared", "other", "end"}
            << QStringList{"say 正在分析……",   "compare #1 with 17",
                           "compare: yes",     "say 先放原声，再放你的录音（音量已调 3.0 dB）。",
                           "play model 0-250", "play other 0-100"};
        // Cancelling stops the capture, and the take is still handed to the worker and kept.
        // Neither a message nor "step ended" follows the keep.
        QTest::newRow("Esc in the record step keeps what was said, and ends the step without a word")
            << false << QStringList{"record 17", "cancel", "written"}
            << QStringList{"capture default max 3", "say 正在录音……说完停一下会自动结束。",
                           "record: yes",           "capture stop",
                           "prepare capture",       "keep 1.5 s"};
        // Cancelling stops the engine while the model plays, so "stop" is logged. The later "end"
        // neither plays the matched copy nor ends the step.
        QTest::newRow("Esc in the compare step stops the playing; its end changes nothing")
            << true << QStringList{"compare 17", "compared", "cancel", "end"}
            << QStringList{"say 正在分析……",   "compare #1 with 17",
                           "compare: yes",     "say 先放原声，再放你的录音（音量已调 3.0 dB）。",
                           "play model 0-250", "stop"};
        // After detach the take is still kept, but "step ended" is never logged.
        QTest::newRow("once detached nothing is reported")
            << false << QStringList{"record 17", "detach", "auto", "written"}
            << QStringList{"capture default max 3", "say 正在录音……说完停一下会自动结束。", "record: yes",
                           "prepare capture", "keep 1.5 s"};
    }

    void conversation()
    {
        QFETCH(bool, takeBefore);
        QFETCH(QStringList, events);
        QFETCH(QStringList, expected);

        // The temporary folder outlives the inner scope, so the database file and takes stay in
        // place until every object using them is destroyed.
        QTemporaryDir dir;
        QStringList log;
        {
            // This scope holds the database handle, the store and the session, so all of them are
            // gone before removeDatabase runs.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
            db.setDatabaseName(dir.filePath(QStringLiteral("learner.db")));
            QVERIFY(db.open());
            QString error;
            // The takes schema must exist before the store is built on this database.
            QVERIFY(createTakesSchema(db, &error));
            TakeStore store(db, dir.filePath(QStringLiteral("takes")));
            const QString model = dir.filePath(QStringLiteral("model.wav"));
            // The store is asked again on each call, so takes kept during a row are named "#id".
            // Any other path is reduced to its base name, so "model.wav" logs as "model" and
            // "other.wav" as "other".
            const PathNames names = [&store](const QString &path) {
                for (const TakeInfo &t : store.takes({QStringLiteral("900"), 17}))
                    if (t.path == path)
                        return QStringLiteral("#%1").arg(t.id);
                return QFileInfo(path).baseName();
            };
            FakeClock clock;
            ScriptedCapture capture(log);
            ScriptedWork work(log, names);
            ScriptedEngine engine(log, names);
            SaidView view(log);
            // The first callback logs "stop drill", the second logs "step ended", and the third is
            // left empty.
            PracticeTakeHost host(
                engine, store,
                {[&log] { log << QStringLiteral("stop drill"); }, [&log] { log << QStringLiteral("step ended"); }, {}});
            // This is set after the host exists because the lambda captures it. Before this line,
            // plays reach the engine without the host hearing of them.
            engine.aboutToPlay = [&host] { host.engineAboutToPlay(); };
            // The session is built over the host as its playback port. The host and capture are
            // then given the session, so each side can call the other.
            TakeSession session(store, capture, work, host, clock);
            host.setSession(&session);
            capture.session = &session;
            // In this test the host learns that recording changed, a take settled or a comparison
            // ended only through these three connections.
            QObject::connect(&session, &TakeSession::recordingChanged, [&host](bool on) { host.recordingChanged(on); });
            QObject::connect(&session, &TakeSession::takeSettled, [&host] { host.takeSettled(); });
            QObject::connect(&session, &TakeSession::compareEnded, [&host] { host.compareEnded(); });
            // The takes folder is created so a take file can be opened for writing.
            QDir().mkpath(store.folder());
            if (takeBefore) {
                const QString path = store.newTakePath({QStringLiteral("900"), 17}, clock.utcNow());
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // The take is stored as 1000 ms long, which the log shows as "1.0".
                QVERIFY(store.add({QStringLiteral("900"), 17}, 3, path, 1000, clock.utcNow(), &error));
            }
            // The sentence is shown and the view attached first. Queued work is then flushed and
            // the log cleared, so each transcript starts at the row's first event.
            host.showSentence(practiceSentence(17, model));
            session.setView(&view);
            QCoreApplication::processEvents();
            log.clear();

            for (const QString &e : events) {
                // The argument is everything after the first space, for example "17" in "record
                // 17". Record and shadow both ask for 3000 ms, and only "shadow" asks to record
                // under the model.
                const QString arg = e.section(QLatin1Char(' '), 1);
                if (e.startsWith(QLatin1String("record ")) || e.startsWith(QLatin1String("shadow ")))
                    log << (host.recordTake(practiceSentence(arg.toLongLong(), model), 3000,
                                            e.startsWith(QLatin1String("shadow")))
                                ? QStringLiteral("record: yes")
                                : QStringLiteral("record: no"));
                else if (e.startsWith(QLatin1String("compare ")))
                    log << (host.compareTake(practiceSentence(arg.toLongLong(), model))
                                ? QStringLiteral("compare: yes")
                                : QStringLiteral("compare: no"));
                else if (e == QLatin1String("cancel"))
                    host.cancelTakeStep();
                else if (e == QLatin1String("detach"))
                    host.detach();
                else if (e == QLatin1String("T"))
                    session.playTake();
                else if (e == QLatin1String("end"))
                    host.engineSpanEnded();
                else if (e == QLatin1String("other"))
                    engine.playSpan(dir.filePath(QStringLiteral("other.wav")), 0, 100, 1.0); // a drill, Space
                else if (e == QLatin1String("auto"))
                    capture.end();
                else if (e == QLatin1String("nomic"))
                    capture.microphone = false;
                else if (e == QLatin1String("failnext"))
                    engine.failNext = true;
                else if (e == QLatin1String("written"))
                    QVERIFY(work.answerKeep(QString()));
                else if (e == QLatin1String("compared"))
                    QVERIFY(work.answerCompare(dir.filePath(QStringLiteral("matched.wav"))));
                else
                    QFAIL(qPrintable(QStringLiteral("unknown event ") + e));
                // This flushes whatever the session or host queued for after the call, so it lands
                // before the next event.
                QCoreApplication::processEvents();
            }
            // The view and session are detached before the objects are destroyed in reverse order
            // at the end of the scope.
            session.setView(nullptr);
            host.setSession(nullptr);
        }
        QSqlDatabase::removeDatabase(kConnection);
        // Both transcripts are printed in full, one line each, so a mismatch can be read whole and
        // not only at its first differing entry.
        if (log != expected) {
            qWarning().noquote() << "actual:\n  " + log.join(QStringLiteral("\n  "));
            qWarning().noquote() << "expected:\n  " + expected.join(QStringLiteral("\n  "));
        }
        QCOMPARE(log, expected);
    }
};

QTEST_GUILESS_MAIN(TestPracticeTakeHost)
#include "tst_practicetakehost.moc"
