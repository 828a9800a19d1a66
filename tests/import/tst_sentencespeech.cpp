// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Each sentence's speech between its marks, found by the pause detector:
// against the span the fixture put there, and the cases it must refuse.
#include "import/sentencespeech.h"
#include "speechlike.h"

#include <QTest>

using namespace orvalen;
using namespace orvalen::import;
using namespace orvalen::test;

Q_DECLARE_METATYPE(orvalen::import::SpeechTrouble)

namespace {

// Three sentences: a plain one, the one under test, a plain one. Marks sit
// in the pauses; the middle sentence runs from mark 1 to mark 2.
struct Fixture {
    std::vector<float> samples;
    std::vector<std::int64_t> ends; // position units
    double onset = 0;               // seconds: the middle sentence's known speech
    double end = 0;
};

enum class Middle { Plain, InnerPauses, SoftOnset, TrailingFricative, Silent, IntoMark, Quiet, ShortPauses };

Fixture fixture(Middle kind)
{
    Fixture f;
    constexpr float kVowel = 0.3f;
    const double gap = kind == Middle::ShortPauses ? 0.4 : 1.5; // the pauses around the middle sentence
    addSyllables(f.samples, 0.3, 1.2, kVowel);
    const double first = 0.3 + 1.2 + gap;
    f.ends.push_back(std::llround((1.5 + gap / 2) * 100));
    double onset = first;
    double speechEnd = first + 1.5;
    switch (kind) {
    case Middle::Plain:
    case Middle::ShortPauses:
        addSyllables(f.samples, first, 1.5, kVowel);
        break;
    case Middle::InnerPauses: // a comma and a breath inside the sentence
        addSyllables(f.samples, first, 0.5, kVowel);
        addSyllables(f.samples, first + 0.8, 0.3, kVowel);
        addSyllables(f.samples, first + 1.5, 0.6, kVowel);
        speechEnd = first + 2.1;
        break;
    case Middle::SoftOnset: // "fifty": a quiet "f" before the first vowel
        addFricative(f.samples, first, 0.12, kVowel / 30);
        addSyllables(f.samples, first + 0.12, 1.38, kVowel);
        break;
    case Middle::TrailingFricative: // "...this": a long soft "s" after the last vowel
        addSyllables(f.samples, first, 1.3, kVowel);
        addFricative(f.samples, first + 1.3, 0.2, kVowel / 20);
        break;
    case Middle::Silent:
        onset = speechEnd = 0;
        break;
    case Middle::IntoMark: // speech right up to the mark after it
        addSyllables(f.samples, first, 1.5 + gap / 2 + 0.3, kVowel);
        break;
    case Middle::Quiet: // 30 dB under the rest of the recording
        addSyllables(f.samples, first, 1.5, kVowel / 31.6f);
        break;
    }
    f.onset = onset;
    f.end = speechEnd;
    const double last = first + 1.5 + gap;
    f.ends.push_back(std::llround((first + 1.5 + gap / 2) * 100));
    addSyllables(f.samples, last, 1.0, kVowel);
    f.samples.resize(std::size_t(samplesOf(last + 1.0 + 0.8)), 0.0f);
    f.ends.push_back(std::int64_t(f.samples.size()) / 160);
    addHiss(f.samples, 0.0005f); // about -66 dBFS
    return f;
}

} // namespace

class TestSentenceSpeech : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsEachSentencesSpeech_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<SpeechTrouble>("trouble");
        QTest::addRow("plain") << int(Middle::Plain) << SpeechTrouble::None;
        QTest::addRow("short pauses around it") << int(Middle::ShortPauses) << SpeechTrouble::None;
        QTest::addRow("pauses inside") << int(Middle::InnerPauses) << SpeechTrouble::None;
        QTest::addRow("soft onset") << int(Middle::SoftOnset) << SpeechTrouble::None;
        QTest::addRow("trailing fricative") << int(Middle::TrailingFricative) << SpeechTrouble::None;
        QTest::addRow("silent span") << int(Middle::Silent) << SpeechTrouble::NoSpeech;
        QTest::addRow("speech into the mark") << int(Middle::IntoMark) << SpeechTrouble::RunsIntoMark;
        QTest::addRow("far quieter") << int(Middle::Quiet) << SpeechTrouble::Quiet;
    }

    void findsEachSentencesSpeech()
    {
        QFETCH(int, kind);
        QFETCH(SpeechTrouble, trouble);
        const Fixture f = fixture(Middle(kind));
        const std::vector<SentenceSpeech> found = findSentenceSpeech(f.samples, f.ends);
        QCOMPARE(found.size(), std::size_t(3));
        QCOMPARE(found[1].trouble, trouble);
        // The plain sentences around it are found whatever the middle one is.
        QVERIFY(found[0].found());
        QVERIFY(found[2].found() || Middle(kind) == Middle::IntoMark);
        if (trouble != SpeechTrouble::None) {
            QVERIFY(!speechTroubleText(trouble).isEmpty());
            return;
        }
        const double onset = double(found[1].onset) / 100.0;
        const double end = double(found[1].end) / 100.0;
        QVERIFY2(std::fabs(onset - f.onset) <= 0.03,
                 qPrintable(QStringLiteral("onset %1 s, put at %2 s").arg(onset).arg(f.onset)));
        QVERIFY2(std::fabs(end - f.end) <= 0.03,
                 qPrintable(QStringLiteral("end %1 s, put at %2 s").arg(end).arg(f.end)));
        QVERIFY(found[1].onset > f.ends[0] && found[1].end < f.ends[1]);
    }

    void noAudioFindsNothing()
    {
        const std::vector<SentenceSpeech> found = findSentenceSpeech({}, std::vector<std::int64_t>{100, 200});
        QCOMPARE(found.size(), std::size_t(2));
        QVERIFY(!found[0].found() && !found[1].found());
    }
};

QTEST_GUILESS_MAIN(TestSentenceSpeech)
#include "tst_sentencespeech.moc"
