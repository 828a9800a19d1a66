// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The learner's text: which encoding is taken, how sentences are found in
// lines, paragraphs and subtitles, and the messages for a text that cannot
// be used.

#include "import/importtext.h"
#include "import/textencoding.h"
#include "import/textwords.h"

#include <QStringEncoder>
#include <QTest>

using namespace orvalen::import;

// QTest columns and QFETCH pass their values through QVariant, so both enums used as columns are
// declared as metatypes.
Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(TextFormat)

class TestImportText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row holds the same text in another byte form, along with the encoding decodeText should
    // report. The encoders add no byte-order mark, so the rows that need one prepend it by hand.
    void encoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("taken");
        // A tab, Chinese characters, a full-width stop and a newline, so a decoder that drops or
        // mangles anything beyond ASCII fails the final comparison.
        const QString text = QStringLiteral("Hello.\t你好。\n");
        QStringEncoder le(QStringConverter::Utf16LE);
        QStringEncoder be(QStringConverter::Utf16BE);
        QTest::addRow("UTF-8") << text.toUtf8() << TextEncoding::Utf8;
        QTest::addRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << TextEncoding::Utf8Bom;
        QTest::addRow("UTF-16 LE") << QByteArray("\xFF\xFE") + QByteArray(le.encode(text)) << TextEncoding::Utf16LE;
        // With no mark, the encoding must be recognised from the bytes alone, and it is still
        // reported as UTF-16 LE.
        QTest::addRow("UTF-16 LE without BOM") << QByteArray(le.encode(text)) << TextEncoding::Utf16LE;
        QTest::addRow("UTF-16 BE") << QByteArray("\xFE\xFF") + QByteArray(be.encode(text)) << TextEncoding::Utf16BE;
        // "你好。" in GB18030 (and GBK), not valid UTF-8.
        QTest::addRow("GB18030") << QByteArray("Hello.\t\xC4\xE3\xBA\xC3\xA1\xA3\n") << TextEncoding::Gb18030;
    }

    // Every row must decode, name the expected encoding and give back the very same text.
    void encoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, taken);
        const DecodedText decoded = decodeText(bytes);
        QVERIFY(decoded.ok);
        QCOMPARE(decoded.encoding, taken);
        // The expected string has no mark, so in the BOM rows the mark is stripped rather than
        // kept as a character.
        QCOMPARE(decoded.text, QStringLiteral("Hello.\t你好。\n"));
    }

    // Each row gives a text, the format parseText should find, and the English, Chinese and start
    // hints of its sentences in order. An untranslated sentence has an empty string in the Chinese
    // list.
    void sentences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextFormat>("format");
        QTest::addColumn<QStringList>("english");
        QTest::addColumn<QStringList>("chinese");
        QTest::addColumn<QList<qint64>>("hints"); // start units, in order

        // Windows line ends with a blank line between the sentences. The blank line yields no
        // sentence, and the line with no tab gets an empty translation.
        QTest::addRow("lines with translations") << "Good morning.\t早上好。\r\n\r\nSee you.\n"
                                                 << TextFormat::Lines << QStringList{"Good morning.", "See you."}
                                                 << QStringList{"早上好。", ""} << QList<qint64>{};
        // Which side of the tab holds the English does not depend on order, so Chinese before the
        // tab still lands in the Chinese list.
        QTest::addRow("translation first")
            << "早上好。\tGood morning.\n"
            << TextFormat::Lines << QStringList{"Good morning."} << QStringList{"早上好。"} << QList<qint64>{};
        // None of "Mr.", "Dr.", "J." or the point in 3.50 ends a sentence. Neither does a question
        // mark inside quotes that is followed by a lower-case word. The line break inside "Dr.
        // Wang said" becomes a space.
        QTest::addRow("paragraph with titles, numbers and quotes")
            << "Mr. Lee paid 3.50 dollars. \"Is that all?\" she asked. Dr. Wang\nsaid yes! Then J. Smith left."
            << TextFormat::Paragraphs
            << QStringList{"Mr. Lee paid 3.50 dollars.", "\"Is that all?\" she asked.", "Dr. Wang said yes!",
                           "Then J. Smith left."}
            << QStringList{"", "", "", ""} << QList<qint64>{};
        // Most lines translated: one untranslated line of two sentences is
        // two sentences, and every translation stays with its line.
        QTest::addRow("translated lines, one holding two sentences")
            << "Good morning.\t早上好。\nHow are you?\t你好吗？\nFine. And you?\nSee you.\t再见。\n"
            << TextFormat::Lines << QStringList{"Good morning.", "How are you?", "Fine.", "And you?", "See you."}
            << QStringList{"早上好。", "你好吗？", "", "", "再见。"} << QList<qint64>{};
        // Most lines wrapped prose: the translated line stands alone and
        // its Chinese is never read as English.
        QTest::addRow("paragraphs with a translated line")
            << "One. Two. Three.\nFour, five\nand six. Seven.\nNine.\t九。\n"
            << TextFormat::Paragraphs << QStringList{"One.", "Two.", "Three.", "Four, five and six.", "Seven.", "Nine."}
            << QStringList{"", "", "", "", "", "九。"} << QList<qint64>{};
        // The two text lines of one cue join with a space, and the Chinese line of the second cue
        // becomes its translation. Hints are hundredths of a second: 00:00:01,500 is 1.5 s, giving
        // 150, and 00:01:02,250 is 62.25 s, giving 6225.
        QTest::addRow("SRT, two lines, bilingual")
            << "1\n00:00:01,500 --> 00:00:03,000\nWhere is\nthe station?\n\n2\n00:01:02,250 --> 00:01:04,000\n"
               "Over there.\n就在那边。\n"
            << TextFormat::Srt << QStringList{"Where is the station?", "Over there."} << QStringList{"", "就在那边。"}
            << QList<qint64>{150, 6225};
        // The header, the NOTE block, the cue identifier, the settings after the times and the <b>
        // tags all leave no trace. 00:02.000, with no hour field, gives 200.
        QTest::addRow("VTT with settings and a note")
            << "WEBVTT\n\nNOTE written by hand\n\ncue-1\n00:02.000 --> 00:03.500 align:start\n<b>Hi</b> there.\n"
            << TextFormat::Vtt << QStringList{"Hi there."} << QStringList{""} << QList<qint64>{200};
        // The metadata tag yields no sentence, and sentences come out sorted by time rather than
        // by line: 00:01.00 (100) comes before 00:05.20 (520).
        QTest::addRow("LRC with tags") << "[ar:Someone]\n[00:05.20]Second line.\n[00:01.00]First line.\n"
                                       << TextFormat::Lrc << QStringList{"First line.", "Second line."}
                                       << QStringList{"", ""} << QList<qint64>{100, 520};
    }

    void sentences()
    {
        QFETCH(QString, text);
        QFETCH(TextFormat, format);
        QFETCH(QStringList, english);
        QFETCH(QStringList, chinese);
        QFETCH(QList<qint64>, hints);
        // Every row passes the same name, t.txt, so the subtitle formats above are found from the
        // content alone.
        const ParsedText parsed = parseText(text, QStringLiteral("t.txt"));
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        QCOMPARE(parsed.format, format);
        QStringList gotEnglish;
        QStringList gotChinese;
        QList<qint64> gotHints;
        for (const TextSentence &s : parsed.sentences) {
            gotEnglish << s.english;
            gotChinese << s.chinese;
            // Only timed sentences add a hint, so the plain-text rows expect an empty list.
            if (s.hintStart)
                gotHints << *s.hintStart;
        }
        QCOMPARE(gotEnglish, english);
        QCOMPARE(gotChinese, chinese);
        QCOMPARE(gotHints, hints);
    }

    // An error reads "name: message" for the text as a whole, or "name:line: message" with the
    // 1-based number of the failing line and that line quoted.
    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addRow("empty") << " \n\t\n"
                               << "lesson.srt: the text is empty";
        QTest::addRow("SRT time out of range")
            << "1\n00:00:01,000 --> 00:00:02,000\nOne.\n\n2\n00:00:61,000 --> 00:01:02,000\nTwo.\n"
            << "lesson.srt:6: broken subtitle time \"00:00:61,000 --> 00:01:02,000\"";
        QTest::addRow("SRT end before start") << "1\n00:00:05,000 --> 00:00:02,000\nOne.\n"
                                              << "lesson.srt:2: broken subtitle time \"00:00:05,000 --> 00:00:02,000\"";
        QTest::addRow("VTT cue without a time") << "WEBVTT\n\nHello there.\nAgain.\n"
                                                << "lesson.srt:4: broken subtitle time \"Again.\"";
        // For LRC, only the bracketed tag is quoted, not the lyric after it.
        QTest::addRow("LRC letters in a time") << "[00:01.00]One.\n[00:x2.00]Two.\n"
                                               << "lesson.srt:2: broken subtitle time \"[00:x2.00]\"";
    }

    void refused()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        // The name given here only serves as the prefix of each message.
        const ParsedText parsed = parseText(text, QStringLiteral("lesson.srt"));
        QCOMPARE(parsed.error, error);
        // A refused text gives no sentences at all, not even the good first cue of the
        // out-of-range row.
        QVERIFY(parsed.sentences.empty());
    }

    // Words come out lower-cased with apostrophes kept, and the em dash and commas split them.
    // Numbers are spelled out: 25 becomes "twenty five" and 1998 "one thousand nine hundred ninety
    // eight".
    void wordsAndSimilarity()
    {
        QCOMPARE(wordsOf(QStringLiteral("It's 25 past—well, 1998 is gone.")),
                 QStringList({"it's", "twenty", "five", "past", "well", "one", "thousand", "nine", "hundred", "ninety",
                              "eight", "is", "gone"}));
        const QStringList text{"the", "cat", "sat"};
        // Identical lists score 1 and lists with no shared word score 0. The value below is twice
        // the two words still in order ("the", "cat") over the six words of both lists, which is 4
        // / 6.
        QCOMPARE(wordSimilarity(text, text), 1.0);
        QCOMPARE(wordSimilarity(text, {"dog", "ran"}), 0.0);
        // Two of three in order.
        QCOMPARE(wordSimilarity(text, {"sat", "the", "cat"}), 2.0 * 2 / 6);
    }
};

// No widget is made here, so the test runs on a core application without a GUI.
QTEST_GUILESS_MAIN(TestImportText)
#include "tst_importtext.moc"
