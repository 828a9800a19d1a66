// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The practice controller over recipes, by tables: each row runs a drill (or
// none) with a scripted engine and a fake clock, plays a list of events, and
// states the whole conversation that follows.
#include "practice/practicecontroller.h"
#include "scriptedports.h"

#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// Sentence spans are in the units the engine's play lines show: a sentence from 150 to 400 logs as
// "play 900:150-400".
PracticeSentence sentence(const QString &course, int row, std::int32_t start, std::int32_t end, bool marked)
{
    return {course,
            row,
            QStringLiteral("/courses/%1.sec").arg(course),
            start,
            end,
            QStringLiteral("English %1").arg(row),
            QStringLiteral("中文 %1").arg(row),
            marked,
            {}};
}

// Rows 2 and 6 are marked, which with row 3 of course365 makes up the notebook row's three
// sentences.
PracticeMaterial course900()
{
    return {QStringLiteral("900"),
            QStringLiteral("英语900句"),
            {sentence("900", 1, 0, 150, false), sentence("900", 2, 150, 400, true), sentence("900", 3, 400, 700, false),
             sentence("900", 4, 700, 900, false),
             sentence("900", 5, 900, 900, false), // its end carried: nothing to hear
             sentence("900", 6, 900, 1200, true)}};
}

// The same course with where each sentence speaks, as a built course has it:
// row 2 in the middle of its span, row 3 close to both marks, row 6 unknown.
PracticeMaterial course900Spoken()
{
    PracticeMaterial m = course900();
    // One pair per row in index order; {0, 0} stands for speech not known. Row 6 relies on it to
    // play from mark to mark, and row 5 has no span to speak in.
    const std::pair<std::int32_t, std::int32_t> speech[] = {{20, 130},  {200, 350}, {405, 695},
                                                            {720, 880}, {0, 0},     {0, 0}};
    for (int k = 0; k < m.sentences.size(); ++k) {
        m.sentences[k].speechStart = speech[k].first;
        m.sentences[k].speechEnd = speech[k].second;
    }
    return m;
}

// Row 3 is its only marked sentence, so it is the notebook's first entry, ahead of the 900 course.
PracticeMaterial course365()
{
    return {
        QStringLiteral("365"),
        QStringLiteral("每日一句"),
        {sentence("365", 1, 0, 300, false), sentence("365", 2, 300, 500, false), sentence("365", 3, 500, 800, true)}};
}

// Built-in recipes are searched first, so a built-in with one of these names would take their
// place.
Recipe recipeNamed(const QString &name)
{
    for (const Recipe &r : builtInRecipes())
        if (r.name == name)
            return r;
    if (name == QLatin1String("x2"))
        return {name, {RecipeStep::listen(2), RecipeStep::gap(1.0, 1.0), RecipeStep::advance()}, {}, false};
    if (name == QLatin1String("slow"))
        return {name, {RecipeStep::listen(1, 0.9), RecipeStep::gap(0.5, 2.0)}, {}, false};
    if (name == QLatin1String("once"))
        return {name, {RecipeStep::listen(1)}, {}, false};
    if (name == QLatin1String("shadow"))
        return {name,
                {RecipeStep::listen(1), RecipeStep::record(1.0, 1.5), RecipeStep::compare(), RecipeStep::advance()},
                {},
                false};
    // An unknown name gives a recipe with no steps, which startDrill refuses, as
    // refusesInvalidDrills checks, so the QVERIFY in conversation then fails.
    return {};
}

} // namespace

class TestPracticeController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void conversation_data()
    {
        QTest::addColumn<QString>("material");     // "900", "900speech" or "notebook"
        QTest::addColumn<QString>("recipe");       // "" for no drill
        QTest::addColumn<QVector<int>>("indices"); // without a drill: the current sentence
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("hiding");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("expected");

        // x2 waits 1 s plus 1.0 × the span: row 3 is 300 units (3 s) and waits 4000 ms, row 4 is
        // 200 units and waits 3000 ms. Each hearing is followed by its own gap.
        QTest::newRow("counts and gaps scaled by length, rows 3-4")
            << "900"
            << "x2" << QVector<int>{2, 3} << 1.0 << 0
            << QStringList{"end", "gap", "end", "gap", "end", "gap", "end", "gap"}
            << QStringList{"show 900:3 0",       "play 900:400-700@1", "log listen 900:3@1", "wait 4000",
                           "play 900:400-700@1", "log listen 900:3@1", "wait 4000",          "show 900:4 0",
                           "play 900:700-900@1", "log listen 900:4@1", "wait 3000",          "play 900:700-900@1",
                           "log listen 900:4@1", "wait 3000",          "drill done"};
        // Row 2's speech 200–350 plays as 188–370, 12 units before and 20 after; the gap is 1000 +
        // 150 units of speech = 2500 ms, not the 182 units played.
        QTest::newRow("the speech with its margins, gaps scaled from the speech")
            << "900speech"
            << "x2" << QVector<int>{1} << 1.0 << 0 << QStringList{"end", "gap", "end", "gap"}
            << QStringList{"show 900:2 0",       "play 900:188-370@1", "log listen 900:2@1", "wait 2500",
                           "play 900:188-370@1", "log listen 900:2@1", "wait 2500",          "drill done"};
        // Row 3's speech 405–695 with the margins would run 393–715, but play is cut to its marks
        // 400–700. The gap is 0.5 s + 2 × 2.9 s / 0.9 = 6944 ms, expected as 6940.
        QTest::newRow("margins end at the marks")
            << "900speech"
            << "slow" << QVector<int>{2} << 1.0 << 0 << QStringList{"end", "gap"}
            << QStringList{"show 900:3 0", "play 900:400-700@0.9", "log listen 900:3@0.9", "wait 6940", "drill done"};
        // Row 6 has no known speech, so the whole span 900–1200 plays and the gap is 0.5 s + 2 × 3
        // s / 0.9 = 7167 ms, expected as 7170.
        QTest::newRow("speech not known: from mark to mark, gap from the span")
            << "900speech"
            << "slow" << QVector<int>{5} << 1.0 << 0 << QStringList{"end", "gap"}
            << QStringList{"show 900:6 0", "play 900:900-1200@0.9", "log listen 900:6@0.9", "wait 7170", "drill done"};
        // Row 4's speech 720–880 with its margins gives 708–900; the end margin lands exactly on
        // the mark.
        QTest::newRow("a replay outside a drill plays the speech")
            << "900speech"
            << "" << QVector<int>{3} << 1.0 << 0 << QStringList{"enter"}
            << QStringList{"play 900:708-900@1", "log replay 900:4@1"};
        // Row 2 is 2.5 s; at the step's 0.9 the gap is 0.5 s + 2 × 2.778 s = 6056 ms, expected as
        // 6060.
        QTest::newRow("speed per step, gap of the length heard")
            << "900"
            << "slow" << QVector<int>{1} << 1.0 << 0 << QStringList{"end", "gap"}
            << QStringList{"show 900:2 0", "play 900:150-400@0.9", "log listen 900:2@0.9", "wait 6060", "drill done"};
        // 0.8 × 0.9 = 0.72, yet the play shows @0.7 and the wait 7640 = 0.5 s + 2 × 2.5 s / 0.7 is
        // also computed at 0.7.
        QTest::newRow("the learner's speed times the step's")
            << "900"
            << "slow" << QVector<int>{1} << 0.8 << 0 << QStringList{"end", "gap"}
            << QStringList{"show 900:2 0", "play 900:150-400@0.7", "log listen 900:2@0.7", "wait 7640", "drill done"};
        // After Esc the later end and gap are ignored; Space then plays the current sentence (row
        // 3) outside any drill.
        QTest::newRow("Esc in a gap; late reports change nothing")
            << "900"
            << "x2" << QVector<int>{2, 3} << 1.0 << 0 << QStringList{"end", "esc", "end", "gap", "space"}
            << QStringList{"show 900:3 0", "play 900:400-700@1", "log listen 900:3@1", "wait 4000",
                           "cancel",       "drill stopped",      "play 900:400-700@1", "log listen 900:3@1"};
        QTest::newRow("Esc while playing")
            << "900"
            << "x2" << QVector<int>{2, 3} << 1.0 << 0 << QStringList{"esc"}
            << QStringList{"show 900:3 0", "play 900:400-700@1", "log listen 900:3@1", "stop", "drill stopped"};
        // 1500 ms of the 4000 ms gap pass before the pause; resuming waits the 2500 ms left, not
        // the full gap again.
        QTest::newRow("pause and resume in a gap keeps what is left")
            << "900"
            << "x2" << QVector<int>{2} << 1.0 << 0 << QStringList{"end", "tick 1500", "space", "space", "gap", "esc"}
            << QStringList{"show 900:3 0", "play 900:400-700@1", "log listen 900:3@1", "wait 4000", "cancel",
                           "wait 2500",    "play 900:400-700@1", "log listen 900:3@1", "stop",      "drill stopped"};
        // Losing output stops the play and the drill and reports one problem; the end and gap that
        // follow add nothing.
        QTest::newRow("sound output lost in a drill: it stops, told once; the end after it changes nothing")
            << "900"
            << "x2" << QVector<int>{2, 3} << 1.0 << 0 << QStringList{"lost", "end", "gap"}
            << QStringList{"show 900:3 0", "play 900:400-700@1", "log listen 900:3@1",
                           "stop",         "drill stopped",      "problem"};
        QTest::newRow("sound output lost outside a drill")
            << "900"
            << "" << QVector<int>{1} << 1.0 << 0 << QStringList{"space", "lost", "end", "space"}
            << QStringList{"play 900:150-400@1", "log listen 900:2@1", "stop", "problem",
                           "play 900:150-400@1", "log listen 900:2@1"};
        QTest::newRow("pause and resume a play")
            << "900"
            << "once" << QVector<int>{0} << 1.0 << 0 << QStringList{"space", "space", "end"}
            << QStringList{"play 900:0-150@1", "log listen 900:1@1", "pause", "resume", "drill done"};
        // The drill starts at notebook index 0, already selected, so its first sentence is played
        // without a show line.
        QTest::newRow("notebook across both courses")
            << "notebook"
            << "once" << QVector<int>{0, 1, 2} << 1.0 << 0 << QStringList{"end", "end", "end"}
            << QStringList{"play 365:500-800@1",  "log listen 365:3@1", "show 900:2 0",
                           "play 900:150-400@1",  "log listen 900:2@1", "show 900:6 0",
                           "play 900:900-1200@1", "log listen 900:6@1", "drill done"};
        // Row 5 has an empty span: it is shown and passed without a play, and the drill goes on to
        // row 6.
        QTest::newRow("end of range; a sentence without audio is passed")
            << "900"
            << "once" << QVector<int>{3, 4, 5} << 1.0 << 0 << QStringList{"end", "end", "end"}
            << QStringList{"show 900:4 0", "play 900:700-900@1",  "log listen 900:4@1", "show 900:5 0",
                           "show 900:6 0", "play 900:900-1200@1", "log listen 900:6@1", "drill done"};
        // The dictation is logged at the speed it was heard at; the text
        // then stays for a while (twice the length and 2 s).
        QTest::newRow("听写: three slower plays, dictation, the text")
            << "900"
            << "听写" << QVector<int>{1} << 1.0 << 3
            << QStringList{"end", "gap", "end", "gap", "end", "gap", "dict 80", "gap"}
            << QStringList{"show 900:2 3",
                           "play 900:150-400@0.9",
                           "log listen 900:2@0.9",
                           "wait 3780",
                           "play 900:150-400@0.9",
                           "log listen 900:2@0.9",
                           "wait 3780",
                           "play 900:150-400@0.9",
                           "log listen 900:2@0.9",
                           "wait 3780",
                           "dictation 900:2",
                           "log dictation 900:2@0.9 =80",
                           "stop",
                           "show 900:2 0",
                           "wait 7000",
                           "show 900:2 3",
                           "drill done"};
        // This built-in recipe shows the sentence at hiding level 2, waits first and plays
        // afterwards, then shows it at level 0.
        QTest::newRow("背诵: Chinese only, a gap to say it, then listen")
            << "900"
            << "背诵" << QVector<int>{1} << 1.0 << 0 << QStringList{"gap", "end"}
            << QStringList{"show 900:2 2",       "wait 5750",    "play 900:150-400@1",
                           "log listen 900:2@1", "show 900:2 0", "drill done"};
        // Enter stops the hearing for a replay logged as such; after it ends, the step runs its
        // two hearings and gaps again, so the interrupted hearing is not counted.
        QTest::newRow("Enter in a drill: heard again, then the step again")
            << "900"
            << "x2" << QVector<int>{2} << 1.0 << 0 << QStringList{"enter", "end", "end", "gap", "end", "gap"}
            << QStringList{"show 900:3 0",       "play 900:400-700@1", "log listen 900:3@1", "stop",
                           "play 900:400-700@1", "log replay 900:3@1", "play 900:400-700@1", "log listen 900:3@1",
                           "wait 4000",          "play 900:400-700@1", "log listen 900:3@1", "wait 4000",
                           "drill done"};
        // Left on the drill's first sentence stops and plays that sentence again rather than
        // leaving the drill's range.
        QTest::newRow("Right and Left step through the drill's sentences")
            << "900"
            << "x2" << QVector<int>{1, 2, 3} << 1.0 << 0 << QStringList{"right", "left", "left", "esc"}
            << QStringList{"show 900:2 0", "play 900:150-400@1", "log listen 900:2@1", "stop",
                           "show 900:3 0", "play 900:400-700@1", "log listen 900:3@1", "stop",
                           "show 900:2 0", "play 900:150-400@1", "log listen 900:2@1", "stop",
                           "drill stopped"};
        // The next play refused by the engine reports a problem and ends the drill, after the show
        // of row 3.
        QTest::newRow("audio that cannot be played ends the drill")
            << "900"
            << "x2" << QVector<int>{1, 2} << 1.0 << 0 << QStringList{"failnext", "right"}
            << QStringList{"show 900:2 0", "play 900:150-400@1", "log listen 900:2@1",
                           "stop",         "show 900:3 0",       "cannot play",
                           "problem",      "drill stopped"};
        QTest::newRow("Space plays, pauses, resumes outside a drill")
            << "900"
            << "" << QVector<int>{2} << 1.0 << 0 << QStringList{"space", "space", "space", "end", "space"}
            << QStringList{"play 900:400-700@1", "log listen 900:3@1", "pause", "resume",
                           "play 900:400-700@1", "log listen 900:3@1"};
        // Up and Down move the learner's speed in steps of 0.05; Right during a play stops it and
        // plays the next sentence at the new speed.
        QTest::newRow("Right while playing plays the next; Up and Down")
            << "900"
            << "" << QVector<int>{2} << 1.0 << 0 << QStringList{"space", "up", "right", "down", "down", "esc"}
            << QStringList{"play 900:400-700@1",
                           "log listen 900:3@1",
                           "shows speed 1.05",
                           "speed 1.05",
                           "stop",
                           "show 900:4 0",
                           "play 900:700-900@1.05",
                           "log listen 900:4@1.05",
                           "shows speed 1",
                           "speed 1",
                           "shows speed 0.95",
                           "speed 0.95",
                           "stop"};
        // When idle, Right only shows the next sentence; from row 6, the last, it does nothing,
        // and Enter replays row 6.
        QTest::newRow("Right when idle only shows; none past the last")
            << "900"
            << "" << QVector<int>{4} << 1.0 << 0 << QStringList{"right", "right", "enter"}
            << QStringList{"show 900:6 0", "play 900:900-1200@1", "log replay 900:6@1"};
        // Starting at 1.5, Up changes nothing and logs nothing.
        QTest::newRow("speed stops at 1.5 and 0.5")
            << "900"
            << "" << QVector<int>{0} << 1.5 << 0 << QStringList{"up"} << QStringList{};
        QTest::newRow("dictation outside a drill: D plays the sentence")
            << "900"
            << "" << QVector<int>{1} << 1.0 << 0 << QStringList{"d", "space", "dict 50", "space"}
            << QStringList{"dictation 900:2",
                           "play 900:150-400@1",
                           "log listen 900:2@1",
                           "log dictation 900:2@1 =50",
                           "stop",
                           "play 900:150-400@1",
                           "log listen 900:2@1"};
        QTest::newRow("in a dictation Enter plays it again, Right goes on without it")
            << "900"
            << "" << QVector<int>{1} << 0.8 << 0 << QStringList{"d", "enter", "check 75", "right", "enter"}
            << QStringList{"dictation 900:2",
                           "play 900:150-400@0.8",
                           "log listen 900:2@0.8",
                           "play 900:150-400@0.8",
                           "log replay 900:2@0.8",
                           "log dictation 900:2@0.8 =75",
                           "stop",
                           "show 900:3 0",
                           "play 900:400-700@0.8",
                           "log replay 900:3@0.8"};
        // The take may last 1 s + 1.5 × the span: row 2's 2.5 s gives 4750 ms, row 3's 3 s gives
        // 5500 ms.
        QTest::newRow("record after each sentence, then compare, then on")
            << "900"
            << "shadow" << QVector<int>{1, 2} << 1.0 << 0
            << QStringList{"end", "taken", "taken", "end", "taken", "taken"}
            << QStringList{"show 900:2 0",          "play 900:150-400@1", "log listen 900:2@1", "record 900:2 max 4750",
                           "compare 900:2",         "show 900:3 0",       "play 900:400-700@1", "log listen 900:3@1",
                           "record 900:3 max 5500", "compare 900:3",      "drill done"};
        // At speed 0.5 the 2.5 s sentence is heard as 5 s, so the take may last 1000 + 1.5 × 5000
        // = 8500 ms.
        QTest::newRow("a take's time follows the learner's speed")
            << "900"
            << "shadow" << QVector<int>{1} << 0.5 << 0 << QStringList{"end", "taken", "taken"}
            << QStringList{"show 900:2 0",          "play 900:150-400@0.5", "log listen 900:2@0.5",
                           "record 900:2 max 8500", "compare 900:2",        "drill done"};
        // With no microphone and no take the record and compare steps are still logged but need no
        // "taken" event; only the two ends drive the drill.
        QTest::newRow("no microphone and no take: the drill goes on")
            << "900"
            << "shadow" << QVector<int>{1, 2} << 1.0 << 0 << QStringList{"nomic", "end", "end"}
            << QStringList{"show 900:2 0",          "play 900:150-400@1", "log listen 900:2@1", "record 900:2 max 4750",
                           "compare 900:2",         "show 900:3 0",       "play 900:400-700@1", "log listen 900:3@1",
                           "record 900:3 max 5500", "compare 900:3",      "drill done"};
        // The model plays @1 despite the learner's 0.5; the limits 4500 and 5100 ms fit 1.5 s +
        // 1.2 × the span (2.5 s and 3 s).
        QTest::newRow("shadowing: the take records while the model plays, timed at its own speed")
            << "900"
            << "同步跟读" << QVector<int>{1, 2} << 0.5 << 0 << QStringList{"taken", "taken", "taken", "taken"}
            << QStringList{"show 900:2 0",       "shadow 900:2 max 4500", "log listen 900:2@1",
                           "compare 900:2",      "show 900:3 0",          "shadow 900:3 max 5100",
                           "log listen 900:3@1", "compare 900:3",         "drill done"};
        // Esc cancels the recording take; the late taken event is ignored, and Space plays row 2
        // outside the drill.
        QTest::newRow("Esc while a take records; a late end changes nothing")
            << "900"
            << "shadow" << QVector<int>{1, 2} << 1.0 << 0 << QStringList{"end", "esc", "taken", "space"}
            << QStringList{"show 900:2 0", "play 900:150-400@1", "log listen 900:2@1", "record 900:2 max 4750",
                           "cancel take",  "drill stopped",      "play 900:150-400@1", "log listen 900:2@1"};
        // Starting from level 0, four presses walk 1, 2, 3 and back to 0.
        QTest::newRow("H cycles the hiding levels")
            << "900"
            << "" << QVector<int>{0} << 1.0 << 0 << QStringList{"h", "h", "h", "h"}
            << QStringList{"show 900:1 1", "show 900:1 2", "show 900:1 3", "show 900:1 0"};
    }

    // Every port writes to one shared log, so the order of lines across engine, clock, view,
    // journal and takes is checked along with their content.
    void conversation()
    {
        QFETCH(QString, material);
        QFETCH(QString, recipe);
        QFETCH(QVector<int>, indices);
        QFETCH(double, speed);
        QFETCH(int, hiding);
        QFETCH(QStringList, events);
        QFETCH(QStringList, expected);

        QStringList log;
        ScriptedEngine engine(log);
        FakeClock clock(log);
        RecordingView view(log);
        RecordingJournal journal(log);
        ScriptedTakeSteps takes(log);
        PracticeController c(engine, clock, view, journal);
        c.setTakeSteps(&takes);
        // The notebook is built from both courses without speech spans; 900speech is the only
        // material with known speech.
        const PracticeMaterial m = material == QLatin1String("notebook")    ? notebookOf({course365(), course900()})
                                   : material == QLatin1String("900speech") ? course900Spoken()
                                                                            : course900();
        // Outside a drill the first index is the current sentence; a drill starts with index 0
        // selected, so it shows its first sentence only when that differs.
        c.setMaterial(m, recipe.isEmpty() ? indices.value(0) : 0);
        c.setSpeed(speed);
        c.setHiding(hidingLevelFromInt(hiding));
        // Setup output is dropped so the expected lists start with the drill or first event.
        log.clear();
        if (!recipe.isEmpty())
            QVERIFY(c.startDrill(recipeNamed(recipe), indices));

        for (const QString &e : events) {
            // Each event name calls one controller entry, except gap, which first tells the fake
            // clock it fired, and dict, which scores and then finishes the dictation.
            if (e == QLatin1String("end"))
                c.spanEnded();
            else if (e == QLatin1String("gap"))
                clock.fired(), c.gapElapsed();
            else if (e.startsWith(QLatin1String("tick ")))
                clock.advance(e.mid(5).toInt());
            else if (e.startsWith(QLatin1String("check ")))
                c.dictationChecked(e.mid(6).toInt());
            else if (e.startsWith(QLatin1String("dict ")))
                c.dictationChecked(e.mid(5).toInt()), c.dictationFinished();
            else if (e == QLatin1String("taken"))
                c.takeStepEnded();
            else if (e == QLatin1String("nomic"))
                takes.microphone = false, takes.hasTake = false;
            else if (e == QLatin1String("failnext"))
                engine.failNext = true;
            else if (e == QLatin1String("space"))
                c.play();
            else if (e == QLatin1String("enter"))
                c.replay();
            else if (e == QLatin1String("right"))
                c.next();
            else if (e == QLatin1String("left"))
                c.previous();
            else if (e == QLatin1String("up"))
                c.faster();
            else if (e == QLatin1String("down"))
                c.slower();
            else if (e == QLatin1String("esc"))
                c.stop();
            else if (e == QLatin1String("h"))
                c.cycleHiding();
            else if (e == QLatin1String("lost"))
                c.outputLost();
            else if (e == QLatin1String("d"))
                c.dictate();
            else
                QFAIL(qPrintable(QStringLiteral("unknown event ") + e));
        }
        // Prints both logs in full before comparing, since a failed comparison reports only the
        // first differing line.
        if (log != expected) {
            qWarning().noquote() << "actual:\n  " + log.join(QStringLiteral("\n  "));
            qWarning().noquote() << "expected:\n  " + expected.join(QStringLiteral("\n  "));
        }
        QCOMPARE(log, expected);
    }

    // The progress text as the drill moves: sentence n of the drill's count, then the step and its
    // count, and outside a drill the row of the course.
    void progressLine()
    {
        QStringList log;
        ScriptedEngine engine(log);
        FakeClock clock(log);
        RecordingView view(log);
        RecordingJournal journal(log);
        PracticeController c(engine, clock, view, journal);
        c.setMaterial(course900(), 2);
        // Index 2 of six sentences reads as 3/6.
        QCOMPARE(view.progress, QStringLiteral("3/6"));
        QVERIFY(c.startDrill(recipeNamed(QStringLiteral("x2")), {2, 3}));
        QCOMPARE(view.progress, QStringLiteral("1/2 听 1/2"));
        c.spanEnded();
        // After the first hearing the gap text replaces the listen count and the view is in the
        // Gap state.
        QCOMPARE(view.progress, QStringLiteral("1/2 停顿，请跟说"));
        QCOMPARE(view.state, PracticeState::Gap);
        c.gapElapsed();
        c.spanEnded();
        c.gapElapsed();
        QCOMPARE(view.progress, QStringLiteral("2/2 听 1/2"));
        c.stop();
        // After the second sentence's first hearing and gap, Esc leaves row 4 (index 3) current,
        // hence 4/6.
        QCOMPARE(view.progress, QStringLiteral("4/6"));
        QCOMPARE(view.state, PracticeState::Idle);
        // What a drill plays is logged as done in it (it makes review cards).
        QVERIFY(!journal.events.isEmpty());
        // Every event logged during the drill carries inDrill.
        for (const PracticeEvent &e : journal.events)
            QVERIFY(e.inDrill);
        // A play after the drill is logged without inDrill.
        c.play();
        QVERIFY(!journal.events.isEmpty() && !journal.events.last().inDrill);
    }

    // None of these calls may start a drill or reach any port, so the log must stay empty.
    void refusesInvalidDrills()
    {
        QStringList log;
        ScriptedEngine engine(log);
        FakeClock clock(log);
        RecordingView view(log);
        RecordingJournal journal(log);
        PracticeController c(engine, clock, view, journal);
        c.setMaterial(course900());
        log.clear();
        // A recipe with no steps, no indices, and indices outside the six sentences are each
        // refused.
        QVERIFY(!c.startDrill(Recipe{QStringLiteral("none"), {}, {}, false}, {0}));
        QVERIFY(!c.startDrill(recipeNamed(QStringLiteral("x2")), {}));
        QVERIFY(!c.startDrill(recipeNamed(QStringLiteral("x2")), {17, -1}));
        QVERIFY(!c.drillRunning());
        QVERIFY(log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPracticeController)
#include "tst_practicecontroller.moc"
