// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Placing sentences on heard segments, without a recogniser: words are given
// as if heard, speech is drawn as loud blocks, so each case shows one rule of
// the alignment (a sentence not heard keeps its place, audio no sentence
// takes is left over, text past the audio is left over, a sentence spoken
// with a pause inside it joins its two segments).

#include "import/sentencealigner.h"
#include "import/analysisaudio.h"

#include <QTest>

using namespace orvalen::import;
using orvalen::PauseDetector;

struct Heard {
    std::int64_t start;
    std::int64_t end;
    const char *words;
    std::int64_t firstWord = -1; // where the first word was heard; -1: at `start`
};
Q_DECLARE_METATYPE(Heard)

namespace {

struct Case {
    std::vector<TextSentence> text;
    std::vector<HeardSegment> segments;
    std::vector<float> samples;
};

Case makeCase(const QStringList &sentences, const std::vector<Heard> &heard, std::int64_t units)
{
    Case c;
    for (const QString &s : sentences)
        c.text.push_back({s, {}, {}, {}});
    c.samples.assign(size_t(units * kSamplesPerUnit), 0.0f);
    // A faint hiss everywhere, loud speech where heard.
    for (size_t i = 0; i < c.samples.size(); ++i)
        c.samples[i] = (i % 2 ? 1.0f : -1.0f) * 0.001f;
    for (const Heard &h : heard) {
        HeardSegment segment{{h.start, h.end}, QString::fromLatin1(h.words).split(u' ', Qt::SkipEmptyParts), {}};
        // The words one after another from the first, a fifth of a second each.
        for (qsizetype w = 0; w < segment.words.size(); ++w)
            segment.wordStarts.push_back((h.firstWord < 0 ? h.start : h.firstWord) + 20 * w);
        c.segments.push_back(segment);
        for (std::int64_t i = h.start * kSamplesPerUnit; i < h.end * kSamplesPerUnit; ++i)
            c.samples[size_t(i)] = (i % 2 ? 1.0f : -1.0f) * 0.3f;
    }
    return c;
}

// "sentence:flag start-end" for every item, -1 for audio left over.
QStringList summary(const ImportItems &items)
{
    QStringList out;
    for (const ImportItem &item : items)
        out << QStringLiteral("%1:%2 %3-%4")
                   .arg(item.sentence)
                   .arg(flagReason(item.flag))
                   .arg(item.start)
                   .arg(item.end);
    return out;
}

} // namespace

class TestSentenceAligner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void placing_data()
    {
        QTest::addColumn<QStringList>("text");
        QTest::addColumn<std::vector<Heard>>("heard");
        QTest::addColumn<QStringList>("expected");
        const QStringList three{"Open the door please.", "The soup is too hot.", "We will leave at noon."};
        QTest::addRow("all heard, boundaries just before the speech")
            << three
            << std::vector<Heard>{{100, 300, "open the door please"},
                                  {400, 600, "the soup is to hot"},
                                  {700, 900, "we will leave at noon"}}
            << QStringList{"0:ok 85-385", "1:ok 385-685", "2:ok 685-950"};
        QTest::addRow("middle sentence not spoken")
            << three << std::vector<Heard>{{100, 300, "open the door please"}, {400, 600, "we will leave at noon"}}
            << QStringList{"0:ok 85-385", "1:sentence not found 385-385", "2:ok 385-650"};
        QTest::addRow("extra speech between")
            << three
            << std::vector<Heard>{{100, 300, "open the door please"},
                                  {400, 600, "my cat likes fish"},
                                  {700, 900, "the soup is too hot"},
                                  {1000, 1200, "we will leave at noon"}}
            << QStringList{"0:ok 85-385", "-1:audio left over 385-685", "1:ok 685-985", "2:ok 985-1250"};
        QTest::addRow("text goes on past the audio")
            << three << std::vector<Heard>{{100, 300, "open the door please"}, {400, 600, "the soup is too hot"}}
            << QStringList{"0:ok 85-385", "1:ok 385-650", "2:text left over 650-650"};
        QTest::addRow("a pause too short for the lead: the boundary in its middle")
            << three
            << std::vector<Heard>{{100, 300, "open the door please"},
                                  {326, 600, "the soup is too hot"},
                                  {700, 900, "we will leave at noon"}}
            << QStringList{"0:ok 85-313", "1:ok 313-685", "2:ok 685-950"};
        QTest::addRow("a pause inside a sentence") << three
                                                   << std::vector<Heard>{{100, 300, "open the door please"},
                                                                         {400, 480, "the soup"},
                                                                         {510, 600, "is too hot"},
                                                                         {700, 900, "we will leave at noon"}}
                                                   << QStringList{"0:ok 85-385", "1:ok 385-685", "2:ok 685-950"};
        // Music the pauses took for speech: the sentence begins a lead
        // before its first word, wherever its sound began.
        QTest::addRow("sound long before the first sentence's first word")
            << three
            << std::vector<Heard>{{100, 500, "open the door please", 300},
                                  {600, 800, "the soup is too hot"},
                                  {900, 1100, "we will leave at noon"}}
            << QStringList{"0:music or noise before the speech 285-585", "1:ok 585-885", "2:ok 885-1150"};
        QTest::addRow("sound long before a later sentence's first word")
            << three
            << std::vector<Heard>{{100, 300, "open the door please"},
                                  {400, 700, "the soup is too hot", 500},
                                  {800, 1000, "we will leave at noon"}}
            << QStringList{"0:speech at the boundary 85-485", "1:music or noise before the speech 485-785",
                           "2:ok 785-1050"};
        // A first word the recogniser missed leaves a short gap: no flag.
        QTest::addRow("first word heard a little late") << three
                                                        << std::vector<Heard>{{100, 300, "open the door please", 160},
                                                                              {400, 600, "the soup is too hot"},
                                                                              {700, 900, "we will leave at noon"}}
                                                        << QStringList{"0:ok 85-385", "1:ok 385-685", "2:ok 685-950"};
    }

    void placing()
    {
        QFETCH(QStringList, text);
        QFETCH(std::vector<Heard>, heard);
        QFETCH(QStringList, expected);
        const Case c = makeCase(text, heard, 1300);
        const PauseDetector pauses(c.samples);
        QCOMPARE(summary(alignSentences(c.text, c.segments, pauses)), expected);
    }

    void durationOutOfLine()
    {
        // The second sentence is heard over four times as long as its share.
        const Case c = makeCase(
            {"Open the door please now.", "Go.", "We will leave at noon today."},
            {{100, 300, "open the door please now"}, {400, 1000, "go"}, {1100, 1300, "we will leave at noon today"}},
            1400);
        const ImportItems items = alignSentences(c.text, c.segments, PauseDetector(c.samples));
        QCOMPARE(items.size(), size_t(3));
        QCOMPARE(items[0].flag, ItemFlag::None);
        QCOMPARE(items[1].flag, ItemFlag::DurationOutOfLine);
        QCOMPARE(items[2].flag, ItemFlag::None);
        QVERIFY(items[1].confidence < items[0].confidence);
    }

    void fromPauses()
    {
        const Case c = makeCase({}, {{100, 300, ""}, {330, 400, ""}, {700, 900, ""}}, 1000);
        // The 300 ms gap separates; nothing shorter than 250 ms would.
        QCOMPARE(summary(sentencesFromPauses(PauseDetector(c.samples))),
                 QStringList({"0:ok 84-315", "1:ok 315-684", "2:ok 684-950"}));
    }
};

QTEST_GUILESS_MAIN(TestSentenceAligner)
#include "tst_sentencealigner.moc"
