// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The sentence player with the real audio component rendering into a WAV
// file, on a small course built here. Every 10 ms block of the course audio
// is unique (the tone of its sentence at an amplitude that grows block by
// block), so the rendered file reads back as the exact list of blocks heard.
#include "playerfixture.h"

#include "player/engine/audioplayer.h"
#include "player/engine/wavfileoutput.h"

#include <QFile>
#include <QHash>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace orvalen;
using namespace orvalen::test;

namespace {

constexpr int kRate = 16000;
// One position unit is 10 ms, which is 160 frames at 16000 Hz.
constexpr int kFramesPerUnit = kRate / 100;
const QString k365 = QStringLiteral("365");
const QString k900 = QStringLiteral("900");

// Sentence lengths in position units, and a tail after the last sentence.
const QList<int> kLengths365{30, 25, 40, 35, 30, 20};
const QList<int> kLengths900{20, 30, 25, 35, 30};
// Units of audio after the last mark. They sound as one sentence beyond the last.
constexpr int kTail = 5;

// Running sums of the lengths, so entry k is the end of sentence k+1. The 365 lengths give 30, 55,
// 95, 130, 160, 180.
QList<int> marksOf(const QList<int> &lengths)
{
    QList<int> marks;
    int at = 0;
    for (int len : lengths)
        marks << (at += len);
    return marks;
}

struct Block {
    QString code;
    // The -1 default marks a block that was not found, because QHash::value returns a default
    // Block for an unknown key.
    int unit = -1;
};

// Writes the audio of one material as WAV into its .sec file and indexes its blocks.
bool writeCourseAudio(const QString &path, const QString &code, const QList<int> &lengths,
                      QHash<QByteArray, Block> &index)
{
    const QList<int> marks = marksOf(lengths);
    // For 365 this is 180 + 5 = 185 units.
    const int units = marks.last() + kTail;
    std::vector<short> pcm(std::size_t(units * kFramesPerUnit));
    for (int u = 0; u < units; ++u) {
        int sentence = 1;
        // Counts the marks already passed. Unit 29 is in sentence 1, unit 30 in sentence 2, and
        // units 180 to 184 give 7.
        while (sentence <= marks.size() && u >= marks[sentence - 1])
            ++sentence; // the tail counts as one sentence more
        // Each sentence gets its own tone, and the 900 course is shifted by 50 Hz so the two
        // courses differ.
        const double freq = 200.0 + 97.0 * sentence + (code == k900 ? 50.0 : 0.0);
        // The amplitude grows by 20 per unit, which makes each block of a sentence differ from the
        // others.
        const double amplitude = 1000.0 + 20.0 * u;
        for (int i = 0; i < kFramesPerUnit; ++i) {
            const double t = double(u * kFramesPerUnit + i) / kRate;
            pcm[std::size_t(u * kFramesPerUnit + i)] =
                short(std::lround(amplitude * std::sin(2 * std::numbers::pi * freq * t)));
        }
        // The block's raw bytes are its key. The index is shared by both courses, so a duplicate
        // in either file fails the build.
        const QByteArray key(reinterpret_cast<const char *>(&pcm[std::size_t(u * kFramesPerUnit)]),
                             kFramesPerUnit * int(sizeof(short)));
        if (index.contains(key))
            return false; // blocks must tell apart
        index.insert(key, {code, u});
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    const sf_count_t written = sf_write_short(f, pcm.data(), sf_count_t(pcm.size()));
    sf_close(f);
    // Succeeds only if every frame reached the 16-bit mono WAV.
    return written == sf_count_t(pcm.size());
}

QList<Sentence> sentencesOf(const QString &code, const QList<int> &lengths, const QSet<int> &marked)
{
    // The course's rows with their text and marks. Only the sndbegin field is replaced.
    QList<Sentence> out = course(code, int(lengths.size()), marked);
    const QList<int> marks = marksOf(lengths);
    for (int k = 0; k < out.size(); ++k)
        out[k].sndbegin = marks[k];
    return out;
}

struct Notice {
    // The reported position, with the file base name, caption and text read right after the player
    // handled it.
    std::int32_t position;
    QString file;
    QString caption;
    QString text;
};

} // namespace

// The player with the real component writing to out.wav.
struct EngineHarness {
    ProgramFolder folder;
    // The real component writes everything it plays to this file, which rendered() reads back.
    QString wavPath = folder.app.AppDir + QStringLiteral("out.wav");
    AudioPlayer component{std::make_unique<WavFileOutput>(wavPath)};
    ScriptedDialogs dialogs;
    RecordingView view;
    SentenceList list;
    MaterialDb db{folder.app, dialogs};
    SentencePlayer player{component, list, db, folder.app, dialogs, view};
    QHash<QByteArray, Block> blocks;
    QList<Notice> notices;
    // Lets a test act at a given position, for example pausing at 135.
    std::function<void(std::int32_t)> atPosition; // runs after the player's own handler

    explicit EngineHarness(const QSet<int> &marked365 = {}, const QSet<int> &marked900 = {})
    {
        SavedSettings saved;
        // Starts with no material and every resume slot at sentence 1, so each test chooses its
        // own material.
        saved.MaterialIndex = kMaterialNone;
        saved.CurrentNumber = 1;
        saved.ResumeSlots = {1, 1, 1};
        player.load(saved);
        folder.addTable(k365, sentencesOf(k365, kLengths365, marked365));
        folder.addTable(k900, sentencesOf(k900, kLengths900, marked900));
        // True only if both files are written and no block occurs twice across them.
        ok = writeCourseAudio(folder.audio(k365), k365, kLengths365, blocks)
             && writeCourseAudio(folder.audio(k900), k900, kLengths900, blocks);
        // Connected after the player has been built, so each notice records the view as the player
        // left it.
        QObject::connect(&component, &AudioComponent::PositionChanged, &component, [this](std::int32_t p) {
            notices.append({p, QFileInfo(player.state().CurrentFile).baseName(), view.caption, view.text});
            if (atPosition)
                atPosition(p);
        });
    }
    bool ok = false;

    bool waitWhilePlaying()
    {
        // Waits up to 20 seconds for playback to stop or pause. Returns false on timeout.
        return QTest::qWaitFor([this] { return component.state() != AudioPlayer::State::Playing; }, 20000);
    }

    // The rendered file as runs of consecutive blocks: "365:55-96" holds the
    // blocks of units 55 to 95, that is the audio from position 55 to 96.
    QStringList rendered() const
    {
        QStringList runs;
        SF_INFO info{};
        SNDFILE *f = sf_open(QFile::encodeName(wavPath).constData(), SFM_READ, &info);
        if (!f)
            return {QStringLiteral("no output")};
        std::vector<short> pcm(std::size_t(info.frames * info.channels));
        sf_read_short(f, pcm.data(), sf_count_t(pcm.size()));
        sf_close(f);
        // The format is checked before the blocks are compared, because a different rate or
        // channel count would match nothing.
        if (info.channels != 1 || info.samplerate != kRate)
            return {QStringLiteral("wrong format")};
        QString code;
        int from = -1;
        int next = -1;
        // Emits the open run as code:first-next, where next is one past the last unit heard.
        auto close = [&] {
            if (from >= 0)
                runs << QStringLiteral("%1:%2-%3").arg(code).arg(from).arg(next);
        };
        // Only whole 160-frame blocks are compared; a leftover is reported once after the runs.
        const std::size_t whole = pcm.size() / kFramesPerUnit;
        for (std::size_t b = 0; b < whole; ++b) {
            const QByteArray key(reinterpret_cast<const char *>(&pcm[b * kFramesPerUnit]),
                                 kFramesPerUnit * int(sizeof(short)));
            const Block block = blocks.value(key);
            if (block.unit < 0) {
                close();
                runs << QStringLiteral("unknown block");
                from = -1;
                continue;
            }
            // A block that directly follows the run in the same file extends it. Anything else
            // starts a new run.
            if (from >= 0 && block.code == code && block.unit == next) {
                ++next;
                continue;
            }
            close();
            code = block.code;
            from = block.unit;
            next = from + 1;
        }
        close();
        if (pcm.size() % kFramesPerUnit)
            runs << QStringLiteral("partial block");
        return runs;
    }

    // The positions that showed each caption, in order of first appearance.
    QStringList captions() const
    {
        QStringList out;
        // Consecutive notices with the same caption collapse into one entry, but a caption that
        // comes back later is listed again.
        for (const Notice &n : notices)
            if (out.isEmpty() || out.last() != n.caption)
                out << n.caption;
        return out;
    }
};

class TestPlayerEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chosenMaterial_playsFromSentenceOneWithItsText();
    void resumedCourse_startsAtItsSentence();
    void clickedSentence_playsStartToEndAndNoFurther_data();
    void clickedSentence_playsStartToEndAndNoFurther();
    void typedRange_playsExactlyItsSentencesAndPauses();
    void notebook_playsMarkedSentencesOfBothCoursesInOrder();
    void nextAndPrevious_landOnSentenceBeginnings_normal();
    void nextAndPrevious_landOnSentenceBeginnings_notebook();
};

void TestPlayerEndToEnd::chosenMaterial_playsFromSentenceOneWithItsText()
{
    EngineHarness h;
    QVERIFY(h.ok);
    h.player.chooseCourse365();
    QVERIFY(h.waitWhilePlaying());
    QCOMPARE(h.component.state(), AudioPlayer::State::Stopped); // the end of the file

    const QList<int> marks = marksOf(kLengths365);
    // The whole file, tail included, is heard once, from 0 to 185.
    QCOMPARE(h.rendered(), QStringList{QStringLiteral("365:0-%1").arg(marks.last() + kTail)});
    QVERIFY(h.notices.size() > marks.last());
    for (const Notice &n : std::as_const(h.notices)) {
        // The sentence k heard in the 10 ms up to position p: Mark(k-1) < p <= Mark(k).
        int k = 1;
        // Position 30 still belongs to sentence 1 and 31 to sentence 2. Tail positions stay at
        // sentence 6, since k stops at the mark count.
        while (k < marks.size() && n.position > marks[k - 1])
            ++k;
        QCOMPARE(n.caption, QStringLiteral("第%1句").arg(k));
        QCOMPARE(n.text, englishOf(k365, k) + QStringLiteral("\r\n\r\n") + chineseOf(k365, k));
    }
    QCOMPARE(h.player.state().ResumeSlots[0], 0); // played to the end
}

void TestPlayerEndToEnd::resumedCourse_startsAtItsSentence()
{
    EngineHarness h;
    QVERIFY(h.ok);
    h.player.state().ResumeSlots[0] = 4;
    // Answers the question the player asks before resuming at sentence 4.
    h.dialogs.messageAnswers.push_back(MsgAnswer::Yes);
    h.atPosition = [&](std::int32_t p) {
        if (p == 135)
            h.player.transport(Transport::Pause); // pause in sentence 5
    };
    h.player.chooseCourse365();
    QVERIFY(h.waitWhilePlaying());
    QCOMPARE(h.component.state(), AudioPlayer::State::Paused);
    // Sentence 4 starts at the end of sentence 3, 95, and playback is paused at 135.
    QCOMPARE(h.rendered(), QStringList{"365:95-135"});
    // Sentence 5 runs from 130 to 160, so the pause at 135 falls inside it.
    QCOMPARE(h.captions(), (QStringList{"第4句", "第5句"}));

    // Closing books the row, and the next run resumes there.
    const SavedSettings saved = h.player.closing();
    // The pause was in sentence 5, so closing books 5 into the 365 slot.
    QCOMPARE(saved.ResumeSlots[0], 5);
}

void TestPlayerEndToEnd::clickedSentence_playsStartToEndAndNoFurther_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addRow("first sentence") << "每日英语" << 1 << k365 << 0 << 30;
    // Sentence 3 of 365 runs from the second mark to the third: 55 to 95.
    QTest::addRow("third sentence") << "每日英语" << 3 << k365 << 55 << 95;
    QTest::addRow("900, last sentence") << "英语九百句" << 5 << k900 << 110 << 140;
    // With 900 sentence 3 marked, notebook row 3 is that sentence, from 50 to 75.
    QTest::addRow("notebook row in the 900 file") << "生 句 本" << 3 << k900 << 50 << 75;
}

void TestPlayerEndToEnd::clickedSentence_playsStartToEndAndNoFurther()
{
    QFETCH(QString, entry);
    QFETCH(int, row);
    QFETCH(QString, code);
    QFETCH(int, start);
    QFETCH(int, end);
    EngineHarness h({2, 5}, {3});
    QVERIFY(h.ok);
    h.player.openOnDemandPage();
    h.view.combo = entry;
    h.player.onDemandMaterialChosen();
    h.player.playOnDemandRow(row);
    QVERIFY(h.view.busy);
    QVERIFY(h.waitWhilePlaying());
    QCOMPARE(h.component.state(), AudioPlayer::State::Paused);
    QVERIFY(!h.view.busy);

    const QStringList runs = h.rendered();
    QCOMPARE(runs.size(), 1);
    const QString begin = QStringLiteral("%1:%2-").arg(code).arg(start);
    QVERIFY2(runs.first().startsWith(begin), qPrintable(runs.first()));
    const int renderedEnd = runs.first().mid(begin.size()).toInt();
    QVERIFY(renderedEnd >= end);
    // The pause may land one unit, 10 ms, past the sentence's end, but not later.
    QVERIFY2(renderedEnd - end <= 1, "more than 10 ms past the sentence's end");
    QCOMPARE(h.captions(), QStringList{QStringLiteral("第%1句").arg(row)});
}

void TestPlayerEndToEnd::typedRange_playsExactlyItsSentencesAndPauses()
{
    EngineHarness h;
    QVERIFY(h.ok);
    h.player.openOnDemandPage();
    h.view.combo = QStringLiteral("每日英语");
    h.player.onDemandMaterialChosen();
    h.view.range[0] = QStringLiteral("3");
    h.view.range[1] = QStringLiteral("5");
    h.player.onDemand(OnDemandAction::Play);
    QCOMPARE(h.view.page, PlayerPage::Main);
    QVERIFY(h.waitWhilePlaying());
    QCOMPARE(h.component.state(), AudioPlayer::State::Paused);
    // Sentences 3 to 5 run from 55 to 160; the pause comes within 10 ms.
    const QStringList runs = h.rendered();
    // The pause is allowed one unit past 160, the end of sentence 5.
    QVERIFY2(runs == QStringList{"365:55-160"} || runs == QStringList{"365:55-161"}, qPrintable(runs.join(u' ')));
    QCOMPARE(h.captions(), (QStringList{"第3句", "第4句", "第5句"}));
}

void TestPlayerEndToEnd::notebook_playsMarkedSentencesOfBothCoursesInOrder()
{
    EngineHarness h({2, 5}, {1, 3});
    QVERIFY(h.ok);
    h.player.chooseNotebook();
    QVERIFY(h.waitWhilePlaying());
    QCOMPARE(h.component.state(), AudioPlayer::State::Stopped);
    // Marked rows in order: 365 sentence 2 (30 to 55), 365 sentence 5 (130 to 160), 900 sentence 1
    // (0 to 20) and 900 sentence 3 (50 to 75). Each is played whole and nothing in between.
    QCOMPARE(h.rendered(), (QStringList{"365:30-55", "365:130-160", "900:0-20", "900:50-75"}));
    QCOMPARE(h.captions(), (QStringList{"第1句", "第2句", "第3句", "第4句"}));
    for (const Notice &n : std::as_const(h.notices)) {
        // Takes the row number from between the caption's first and last characters.
        const int row = n.caption.mid(1, n.caption.size() - 2).toInt();
        QCOMPARE(n.file, row <= 2 ? k365 : k900);
        QCOMPARE(n.text, h.list.row(row)->english + QStringLiteral("\r\n\r\n") + h.list.row(row)->chinese);
    }
    QCOMPARE(h.player.state().CurrentFile, h.folder.audio(k900));
    // Playing the notebook to its end clears the notebook's resume slot.
    QCOMPARE(h.player.state().ResumeSlots[2], 0);
}

void TestPlayerEndToEnd::nextAndPrevious_landOnSentenceBeginnings_normal()
{
    EngineHarness h;
    QVERIFY(h.ok);
    int step = 0;
    h.atPosition = [&](std::int32_t p) {
        // At 70, in sentence 3 (55 to 95), Next jumps to 95, the start of sentence 4.
        if (step == 0 && p == 70) { // in sentence 3
            ++step;
            h.player.transport(Transport::Next);
        } else if (step == 1 && p == 100) { // in sentence 4
            ++step;
            h.player.transport(Transport::Previous);
        } else if (step == 2 && p == 60) {
            ++step;
            h.player.transport(Transport::Pause);
        }
    };
    h.player.chooseCourse365();
    QVERIFY(h.waitWhilePlaying());
    QCOMPARE(step, 3);
    // Each jump ends a run: 0 to 70, then 95 to 100, then 55 to 60, where the pause comes.
    QCOMPARE(h.rendered(), (QStringList{"365:0-70", "365:95-100", "365:55-60"}));
    QCOMPARE(h.captions(), (QStringList{"第1句", "第2句", "第3句", "第4句", "第3句"}));
}

void TestPlayerEndToEnd::nextAndPrevious_landOnSentenceBeginnings_notebook()
{
    // Rows: 365 s2 (30-55), 365 s5 (130-160), 900 s1 (0-20), 900 s3 (50-75).
    EngineHarness h({2, 5}, {1, 3});
    QVERIFY(h.ok);
    int step = 0;
    h.atPosition = [&](std::int32_t p) {
        // Step 2 fires only on a notification that arrives while the 900 file is playing.
        const bool in900 =
            h.component.state() == AudioPlayer::State::Playing && h.player.state().CurrentFile == h.folder.audio(k900);
        if (step == 0 && p == 40) {
            ++step;
            h.player.transport(Transport::Next); // row 2, same file
        } else if (step == 1 && p == 140) {
            ++step;
            h.player.transport(Transport::Next); // row 3, in the 900 file
        } else if (step == 2 && in900 && p == 10) {
            ++step;
            h.player.transport(Transport::Previous); // back to row 2, in the 365 file
        } else if (step == 3 && p == 135) {
            ++step;
            h.player.transport(Transport::Pause);
        }
    };
    h.player.chooseNotebook();
    QVERIFY(h.waitWhilePlaying());
    QCOMPARE(step, 4);
    // One run per jump, two of them across a change of file. The last run ends at the pause at
    // 135.
    QCOMPARE(h.rendered(), (QStringList{"365:30-40", "365:130-140", "900:0-10", "365:130-135"}));
    QCOMPARE(h.captions(), (QStringList{"第1句", "第2句", "第3句", "第2句"}));
}

QTEST_GUILESS_MAIN(TestPlayerEndToEnd)
#include "tst_playerendtoend.moc"
