// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Dictation answers checked word by word, by a table of answers.
#include "practice/dictation.h"

#include <QTest>

using namespace orvalen;
using V = DictationWord::Verdict;

namespace {

// "word" right, "-word" missing, "word>typed" wrong, "+typed" extra.
QString render(const DictationResult &r)
{
    QStringList out;
    for (const DictationWord &w : r.words) {
        switch (w.verdict) {
        case V::Right:
            // Right and Missing show the sentence's word with its punctuation and case, so "Nice"
            // appears even when "nice" was typed.
            out << w.text;
            break;
        case V::Missing:
            out << QLatin1Char('-') + w.text;
            break;
        case V::Wrong:
            // Wrong shows the sentence's word, then what was typed in its place.
            out << w.text + QLatin1Char('>') + w.typed;
            break;
        case V::Extra:
            // Extra shows the typed word, which the sentence lacks.
            out << QLatin1Char('+') + w.text;
            break;
        }
    }
    return out.join(u' ');
}

} // namespace

class TestDictation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compares_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("score");
        QTest::newRow("exact") << "Nice to meet you."
                               << "Nice to meet you."
                               << "Nice to meet you." << 100;
        // Case and punctuation in either text do not affect the match.
        QTest::newRow("case and punctuation") << "Nice to meet you."
                                              << "nice, TO meet you"
                                              << "Nice to meet you." << 100;
        QTest::newRow("curly apostrophe typed") << "I'm fine."
                                                << "I’m fine"
                                                << "I'm fine." << 100;
        QTest::newRow("curly apostrophe in sentence") << "It’s late."
                                                      << "it's late"
                                                      << "It’s late." << 100;
        // Long forms typed for contractions match them, and a short form typed matches a long form
        // in the sentence.
        QTest::newRow("long form typed") << "I'm sure you'll like it."
                                         << "I am sure you will like it"
                                         << "I'm sure you'll like it." << 100;
        QTest::newRow("short form typed") << "I do not know."
                                          << "I don't know"
                                          << "I do not know." << 100;
        QTest::newRow("won't") << "I won't go."
                               << "I will not go"
                               << "I won't go." << 100;
        // "It's" matches "it has" as well.
        QTest::newRow("it's as it has") << "It's been a while."
                                        << "it has been a while"
                                        << "It's been a while." << 100;
        // Typing one part of a contraction makes the word wrong: one of two words right gives 50.
        QTest::newRow("half a contraction") << "I'm here."
                                            << "I here"
                                            << "I'm>I here." << 50;
        // Three of four words right give 75.
        QTest::newRow("wrong word") << "Where is the station?"
                                    << "where is the nation"
                                    << "Where is the station?>nation" << 75;
        // Three of five words right give 60.
        QTest::newRow("missing words") << "Could you say that again?"
                                       << "could you again"
                                       << "Could you -say -that again?" << 60;
        // A word too many weighs as one wrong: four of five, not "4/4" and 99.
        QTest::newRow("extra word") << "Where is the station?"
                                    << "where is the station please"
                                    << "Where is the station? +please" << 80;
        // Two right words plus one extra count as two of three; 66.7 is cut down to 66, not
        // rounded up.
        QTest::newRow("extra word in a short one") << "See you."
                                                   << "see you soon"
                                                   << "See you. +soon" << 66;
        QTest::newRow("contraction without apostrophe") << "I'm fine."
                                                        << "Im fine"
                                                        << "I'm fine." << 100;
        QTest::newRow("negation without apostrophe") << "I don't know."
                                                     << "i dont know"
                                                     << "I don't know." << 100;
        // Unlike "Im", the typed "well" is judged wrong against "We'll".
        QTest::newRow("a word that is a word stays one") << "We'll go."
                                                         << "well go"
                                                         << "We'll>well go." << 50;
        // Empty typing marks every word missing and scores 0.
        QTest::newRow("nothing typed") << "Hello there."
                                       << ""
                                       << "-Hello -there." << 0;
        // The hyphenated word is split into two words that both count.
        QTest::newRow("hyphen as space") << "A well-known place."
                                         << "a well known place"
                                         << "A well known place." << 100;
        QTest::newRow("contraction wrong") << "You're late."
                                           << "your late"
                                           << "You're>your late." << 50;
    }
    void compares()
    {
        QFETCH(QString, sentence);
        QFETCH(QString, typed);
        QFETCH(QString, words);
        QFETCH(int, score);
        const DictationResult r = checkDictation(sentence, typed);
        QCOMPARE(render(r), words);
        QCOMPARE(r.score, score);
    }

    // dictationHint gives the first letter, in the sentence's case, of the first word not yet
    // typed right, or nothing when all are right.
    void hints_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hint");
        QTest::newRow("nothing yet") << ""
                                     << "W";
        // "where is" covers the first two words, so the hint is the first letter of "the".
        QTest::newRow("two right") << "where is"
                                   << "t";
        // A wrong third word still leaves "the" as the hinted word.
        QTest::newRow("a wrong word") << "where is a"
                                      << "t";
        // "station" without the question mark completes the sentence, so there is no hint.
        QTest::newRow("all right") << "Where is the station"
                                   << "";
    }
    void hints()
    {
        QFETCH(QString, typed);
        QFETCH(QString, hint);
        QCOMPARE(dictationHint(QStringLiteral("Where is the station?"), typed), hint);
    }
};

// Runs the cases under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDictation)
#include "tst_dictation.moc"
