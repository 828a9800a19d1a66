// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// How the course tool speaks and checks a course: the respellings given to
// the synthesizer, how word errors are counted, how a sentence's text becomes
// the words a recognizer writes, and the check run on a small built course
// whose audio says another word than its text.

#include "coursecheck.h"
#include "coursesource.h"
#include "festivalvoice.h"
#include "pronunciation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using orvalen::course::WordErrors;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the course tool at the path named by ORVALEN_COURSE_TOOL and waits up to ten minutes (10
// * 60 * 1000 ms), since a build speaks every sentence; on a timeout or a crash the output is not
// read, and the returned run keeps exitCode -1, so a caller's exit-code check fails.
ToolRun runTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(ORVALEN_COURSE_TOOL), args);
    ToolRun run;
    if (!p.waitForFinished(10 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

// Runs the check on a built program folder for course 900, the code every course in this file is
// built under.
ToolRun check(const QString &dir)
{
    return runTool(
        {QStringLiteral("check"), QStringLiteral("--program"), dir, QStringLiteral("--code"), QStringLiteral("900")});
}

// Sentence number -> word errors, from the check's report.
QMap<int, int> errorsBySentence(const QString &report)
{
    QMap<int, int> errors;
    // Each report line starting "sentence N: M word error" (which "errors" also matches) yields N
    // -> M. MultilineOption lets ^ match at each line start, and a sentence reported twice keeps
    // its last count. For example, "sentence 2: 3 word errors" gives 2 -> 3.
    static const QRegularExpression line(QStringLiteral("^sentence (\\d+): (\\d+) word error"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(report); it.hasNext();) {
        const auto m = it.next();
        errors.insert(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return errors;
}

} // namespace

class TestCourseCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a sentence with what the synthesizer must be handed after respelling. A
    // lowercase entry (zongzi, wi) matches any case, but US in capitals leaves "us" alone. Only
    // whole words match, so Wangs stays. A full stop inside an entry (Ms.) is replaced along with
    // the word, while one after the word stays. A hyphen splits words, so Wi takes the wi entry. A
    // typographic apostrophe becomes a plain one even with no entry for it.
    void respelling_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spoken");
        QTest::addRow("any case") << "Have you tried zongzi? ZONGZI!"
                                  << "Have you tried zong zuh? zong zuh!";
        QTest::addRow("whole words only") << "Wangs and Wang."
                                          << "Wangs and Wahng.";
        QTest::addRow("capitals only in capitals") << "Tell us about the US."
                                                   << "Tell us about the U S.";
        QTest::addRow("full stop taken along") << "This is Ms. Wang."
                                               << "This is Miz Wahng.";
        QTest::addRow("full stop kept") << "Say hi to Wang."
                                        << "Say hi to Wahng.";
        QTest::addRow("hyphenated") << "What's the Wi-Fi password?"
                                    << "What's the Why-Fi password?";
        QTest::addRow("typographic apostrophe") << "I\u2019m fine."
                                                << "I'm fine.";
    }
    void respelling()
    {
        QFETCH(QString, english);
        QFETCH(QString, spoken);
        QTemporaryDir tmp;
        // The lexicon is pronunciation.tsv beside the course path, one tab-separated pair per
        // line, and a line starting with # is accepted as a comment. The course file itself is
        // never written, so only its folder matters here.
        QFile lexicon(tmp.filePath(QStringLiteral("pronunciation.tsv")));
        QVERIFY(lexicon.open(QIODevice::WriteOnly));
        lexicon.write("# respellings\nzongzi\tzong zuh\nWang\tWahng\nUS\tU S\nMs.\tMiz\nwi\tWhy\n");
        lexicon.close();
        const auto p = orvalen::course::Pronunciations::besideCourse(tmp.filePath(QStringLiteral("course.tsv")));
        QCOMPARE(p.respell(english), spoken);
    }

    void refusesMalformedRespellings()
    {
        QTemporaryDir tmp;
        QFile lexicon(tmp.filePath(QStringLiteral("pronunciation.tsv")));
        QVERIFY(lexicon.open(QIODevice::WriteOnly));
        lexicon.write("zongzi\tzong zuh\ntwo words\tone\n");
        lexicon.close();
        try {
            orvalen::course::Pronunciations::besideCourse(tmp.filePath(QStringLiteral("course.tsv")));
            // Reached only when besideCourse returns instead of throwing CourseError.
            QFAIL("accepted a malformed line");
        } catch (const orvalen::course::CourseError &e) {
            QVERIFY2(e.text.contains(QStringLiteral("pronunciation.tsv:2:")), qPrintable(e.text));
        }
        // No file beside the course: nothing is respelt.
        QTemporaryDir empty;
        const auto none = orvalen::course::Pronunciations::besideCourse(empty.filePath(QStringLiteral("course.tsv")));
        QVERIFY(none.isEmpty());
        QCOMPARE(none.respell(QStringLiteral("Ms. Wang")), QStringLiteral("Ms. Wang"));
    }

    // A sentence reaches Festival inside a Scheme string: whatever it holds,
    // it stays text and is spoken, never run.
    void festivalTextStaysText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("literal");
        // The expected literal wraps the sentence in double quotes, escapes each quote and
        // backslash with a backslash, and turns a line break into a space. For example, a\b
        // becomes "a\\b".
        QTest::addRow("plain") << "Hello." << QByteArray("\"Hello.\"");
        QTest::addRow("quotes") << "Say \"ah\"." << QByteArray("\"Say \\\"ah\\\".\"");
        QTest::addRow("backslash") << "a\\b" << QByteArray("\"a\\\\b\"");
        QTest::addRow("line break") << "one\ntwo" << QByteArray("\"one two\"");
    }
    void festivalTextStaysText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, literal);
        QCOMPARE(orvalen::course::FestivalVoice::schemeString(text), literal);
    }

    void festivalSpeaksCodeAsText()
    {
        QTemporaryDir tmp;
        const QString marker = tmp.filePath(QStringLiteral("ran"));
        const QString tsv = tmp.filePath(QStringLiteral("course.tsv"));
        QFile f(tsv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first group is read by Festival.
        f.write(QStringLiteral("1\t试试。\tTry this: \\\")) (system \"touch %1\") (print \"\n").arg(marker).toUtf8());
        f.close();
        const ToolRun built =
            runTool({QStringLiteral("build"), QStringLiteral("--code"), QStringLiteral("900"),
                     QStringLiteral("--sentences"), tsv, QStringLiteral("--out"), tmp.filePath(QStringLiteral("out"))});
        // The build must still succeed, speaking the text as words.
        QVERIFY2(built.exitCode == 0, qPrintable(built.err));
        QVERIFY(!QFile::exists(marker));
    }

    // Each row gives what was said, what was heard, and the substituted, left-out and added word
    // counts. In "mixed", "you" is left out, "salt" heard as "soft" is substituted and "now" is
    // added, so each count is 1. An empty side makes every word of the other side left out or
    // added.
    void wordErrors_data()
    {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<int>("substituted");
        QTest::addColumn<int>("leftOut");
        QTest::addColumn<int>("added");
        QTest::addRow("same") << "i am full"
                              << "i am full" << 0 << 0 << 0;
        QTest::addRow("one word swapped") << "a cup of tea"
                                          << "a cup of coffee" << 1 << 0 << 0;
        QTest::addRow("word left out") << "see you next week"
                                       << "see you week" << 0 << 1 << 0;
        QTest::addRow("word added") << "good night"
                                    << "good night night" << 0 << 0 << 1;
        QTest::addRow("nothing heard") << "hello there"
                                       << "" << 0 << 2 << 0;
        QTest::addRow("heard over silence") << ""
                                            << "uh" << 0 << 0 << 1;
        QTest::addRow("mixed") << "could you pass the salt please"
                               << "could pass the soft please now" << 1 << 1 << 1;
    }
    void wordErrors()
    {
        QFETCH(QString, said);
        QFETCH(QString, heard);
        QFETCH(int, substituted);
        QFETCH(int, leftOut);
        QFETCH(int, added);
        // Both sides are split on single spaces with empty parts skipped, so "" gives an empty
        // list rather than one empty word.
        const WordErrors e =
            orvalen::course::compareWords(said.split(u' ', Qt::SkipEmptyParts), heard.split(u' ', Qt::SkipEmptyParts));
        QCOMPARE(e.substituted, substituted);
        QCOMPARE(e.leftOut, leftOut);
        QCOMPARE(e.added, added);
    }

    // Each row gives text and the words a recognizer would write for it. The words are lowercased,
    // with end punctuation and the quotes around 'ah' dropped, while apostrophes within a word and
    // in fools' are kept. Typographic apostrophes become plain, and hyphenated words are split.
    // Numbers are spelled out: 308 is "three hundred eight" with no "and", 1998 is "nineteen
    // ninety eight", 1905 is "nineteen oh five" and 2000 is "two thousand". ATM becomes three
    // letters, OK becomes "okay", and PIN stays one word.
    void wordsOfText_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("words");
        QTest::addRow("punctuation") << "No thanks, I'm full."
                                     << "no thanks i'm full";
        QTest::addRow("typographic apostrophe") << "I\u2019m home!"
                                                << "i'm home";
        QTest::addRow("hyphen and quotes") << "Open wide and say 'ah'."
                                           << "open wide and say ah";
        QTest::addRow("compound") << "I'm twenty-five."
                                  << "i'm twenty five";
        QTest::addRow("room number") << "My room number is 308."
                                     << "my room number is three hundred eight";
        QTest::addRow("year") << "I was born in 1998."
                              << "i was born in nineteen ninety eight";
        QTest::addRow("year with oh") << "It was built in 1905."
                                      << "it was built in nineteen oh five";
        QTest::addRow("round thousand") << "It costs 2000 yuan."
                                        << "it costs two thousand yuan";
        QTest::addRow("plural possessive") << "It's April Fools' Day."
                                           << "it's april fools' day";
        QTest::addRow("letters") << "Where's the ATM? OK, thanks."
                                 << "where's the a t m okay thanks";
        QTest::addRow("acronym said as a word") << "I forgot my PIN."
                                                << "i forgot my pin";
    }
    void wordsOfText()
    {
        QFETCH(QString, english);
        QFETCH(QString, words);
        // wordsOf returns a list; joining it on spaces lets each row state the words as one
        // string.
        QCOMPARE(orvalen::course::wordsOf(english).join(u' '), words);
    }

    // heardAsWritten respells recognized words as the said text writes them. Two heard words are
    // joined when the said text has one (stomach ache), and kept apart when it has two (moon
    // cake). A hyphenated heard word is split (wi-fi), and a British spelling takes the said one
    // (cancelled).
    void heardAsWritten_data()
    {
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("written");
        QTest::addRow("compound") << "i have a stomach ache"
                                  << "i have a stomachache"
                                  << "i have a stomachache";
        QTest::addRow("two words said apart") << "a moon cake"
                                              << "a moon cake"
                                              << "a moon cake";
        QTest::addRow("hyphen") << "what's the wi-fi password"
                                << "what's the wi fi password"
                                << "what's the wi fi password";
        QTest::addRow("british spelling") << "the flight was cancelled"
                                          << "the flight was canceled"
                                          << "the flight was canceled";
    }
    void heardAsWritten()
    {
        QFETCH(QString, heard);
        QFETCH(QString, said);
        QFETCH(QString, written);
        // said is split without skipping empty parts, so a double space in a row would add an
        // empty word.
        QCOMPARE(orvalen::course::heardAsWritten(heard, said.split(u' ')).join(u' '), written);
    }

    // Built with its true text, then the text of sentence 2 is changed by one
    // word: the check must put the new error on that sentence and no other.
    void findsTheSentenceThatSaysAnotherWord()
    {
        QTemporaryDir tmp;
        const QString tsv = tmp.filePath(QStringLiteral("course.tsv"));
        const QString out = tmp.filePath(QStringLiteral("out"));
        QFile f(tsv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The audio is made from these true texts, so later the audio of sentence 2 still says
        // "coffee" while its text says "tea".
        f.write("1\t早上好。\tGood morning, everyone.\n"
                "2\t我想要一杯咖啡。\tI would like a cup of coffee, please.\n"
                "3\t火车七点开。\tThe train leaves at seven o'clock.\n");
        f.close();
        const ToolRun built = runTool({QStringLiteral("build"), QStringLiteral("--code"), QStringLiteral("900"),
                                       QStringLiteral("--sentences"), tsv, QStringLiteral("--out"), out});
        QVERIFY2(built.exitCode == 0, qPrintable(built.err));

        const ToolRun before = check(out);
        QVERIFY2(before.exitCode == 0, qPrintable(before.err));
        const QMap<int, int> errorsBefore = errorsBySentence(before.out);
        // Each sentence has a report line even with 0 errors, so the keys are exactly 1, 2 and 3.
        QCOMPARE(errorsBefore.keys(), QList<int>({1, 2, 3}));

        {
            // The inner block destroys the QSqlDatabase and QSqlQuery before removeDatabase, which
            // Qt needs to drop the connection without a warning. The update takes rowid 2 to be
            // the second line of the file.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("doctor"));
            db.setDatabaseName(out + QStringLiteral("/cEnglish.mdb"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("UPDATE en900 SET english = 'I would like a cup of tea, please.' "
                                           "WHERE rowid = 2")),
                     qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("doctor"));

        const ToolRun after = check(out);
        QVERIFY2(after.exitCode == 0, qPrintable(after.err));
        const QMap<int, int> errorsAfter = errorsBySentence(after.out);
        QCOMPARE(errorsAfter.value(1), errorsBefore.value(1));
        QCOMPARE(errorsAfter.value(3), errorsBefore.value(3));
        // Sentence 2 only has to rise, since the recognizer may already miss words in it; a
        // failure prints both reports.
        QVERIFY2(errorsAfter.value(2) > errorsBefore.value(2), qPrintable(before.out + after.out));
        // The report quotes the sentence's text after "said:" and two spaces.
        QVERIFY2(after.out.contains(QStringLiteral("said:  I would like a cup of tea, please.")),
                 qPrintable(after.out));
        // The course's rate and the worst list name the sentence too.
        const int words = 3 + 8 + 6; // "o'clock" is one word
        const int errors = errorsAfter.value(1) + errorsAfter.value(2) + errorsAfter.value(3);
        QVERIFY2(after.out.contains(QStringLiteral("(%1 errors in %2 words, 3 sentences)").arg(errors).arg(words)),
                 qPrintable(after.out));
        // Only the report text after the first "worst " is searched, so the sentence must appear
        // in the worst list and not only in its own line.
        const QString worst = after.out.mid(after.out.indexOf(QStringLiteral("worst ")));
        QVERIFY2(worst.contains(QStringLiteral("I would like a cup of tea, please.")), qPrintable(worst));
    }

    // A mark moved into the next sentence's speech: both sentences next to
    // it are reported, as played from mark to mark; the first is not.
    void reportsSentencesWhoseSpeechIsNotFound()
    {
        QTemporaryDir tmp;
        const QString tsv = tmp.filePath(QStringLiteral("course.tsv"));
        const QString out = tmp.filePath(QStringLiteral("out"));
        QFile f(tsv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1\t早上好。\tGood morning, everyone.\n"
                "2\t谢谢。\tThank you very much.\n"
                "3\t火车七点开。\tThe train leaves at seven o'clock.\n");
        f.close();
        const ToolRun built = runTool({QStringLiteral("build"), QStringLiteral("--code"), QStringLiteral("900"),
                                       QStringLiteral("--sentences"), tsv, QStringLiteral("--out"), out});
        QVERIFY2(built.exitCode == 0, qPrintable(built.err));
        const ToolRun clean = check(out);
        // The built course, untouched, must report no sentence whose speech is missing.
        QVERIFY2(clean.out.contains(QStringLiteral("speech not found: 0 sentences")), qPrintable(clean.out));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("doctor"));
            db.setDatabaseName(out + QStringLiteral("/cEnglish.mdb"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Moves record 2's mark to the middle of the speech span stored under record 3's mark,
            // so that mark now falls inside speech.
            QVERIFY2(q.exec(QStringLiteral("UPDATE en900 SET sndbegin = (SELECT (speech_start + speech_end) / 2 "
                                           "FROM speech_span s WHERE s.sndbegin = (SELECT sndbegin FROM en900 "
                                           "WHERE rowid = 3)) WHERE rowid = 2")),
                     qPrintable(q.lastError().text()));
            // Exactly one record, rowid 2, is changed.
            QCOMPARE(q.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("doctor"));
        const ToolRun moved = check(out);
        QVERIFY2(moved.exitCode == 0, qPrintable(moved.err));
        // Records 2 and 3 each lie next to the moved mark and are named with the start of their
        // English text; record 1 is not.
        QVERIFY2(moved.out.contains(QStringLiteral("speech not found: 2 sentences")), qPrintable(moved.out));
        QVERIFY2(
            moved.out.contains(QStringLiteral("   2: speech runs into a mark (plays from mark to mark) | Thank you")),
            qPrintable(moved.out));
        QVERIFY2(
            moved.out.contains(QStringLiteral("   3: speech runs into a mark (plays from mark to mark) | The train")),
            qPrintable(moved.out));
    }

    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Exit code 1 marks a folder or code the check cannot read, and 2 a command line rejected
        // before anything is read. The folder is empty, so "no database" needs only a valid code.
        // "--every 0" is refused although 0 is a whole number.
        QTest::addRow("no database") << QStringList{QStringLiteral("--code"), QStringLiteral("900")} << 1
                                     << "no sentence database";
        QTest::addRow("unknown code") << QStringList{QStringLiteral("--code"), QStringLiteral("100")} << 1
                                      << "unknown course code";
        QTest::addRow("no code") << QStringList{} << 2 << "needs --program and --code";
        QTest::addRow("bad sample") << QStringList{QStringLiteral("--code"), QStringLiteral("900"),
                                                   QStringLiteral("--every"), QStringLiteral("0")}
                                    << 2 << "--every needs a whole number";
    }
    void refusesWhatItCannotRead()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        // Every row runs check on an empty temporary program folder, with the row's arguments
        // appended.
        const ToolRun run =
            runTool(QStringList{QStringLiteral("check"), QStringLiteral("--program"), tmp.path()} + args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }
};

// The slots run under a QCoreApplication; QProcess and QSqlDatabase need no GUI.
QTEST_GUILESS_MAIN(TestCourseCheck)
#include "tst_coursecheck.moc"
