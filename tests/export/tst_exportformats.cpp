// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The exports that need no audio: transcripts (PDF and HTML), subtitles,
// the selections, and what every export refuses, leaving nothing behind.
#include "exportfixture.h"

#include "export/exportchoice.h"
#include "export/exportoutput.h"
#include "export/exportrun.h"
#include "export/subtitles.h"
#include "export/transcript.h"
#include "learner/learnerdb.h"
#include "review/reviewcards.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;
using namespace orvalen::exporting;

namespace {

// Lists every entry, hidden and system ones included, but not "." or "..". The before-and-after
// comparisons therefore also catch a leftover temporary file whose name starts with a dot.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Waits up to 60 s and returns only standard output, decoded as UTF-8. If the program does not
// start or does not finish, what was read so far (often nothing) is returned, so the checks that
// follow fail instead of the test hanging.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The date is fixed so that the PDF test can find that exact day in the transcript's header.
ExportRequest requestOf(const ExportSelection &selection, ExportFormat format, const QString &out)
{
    ExportRequest r;
    r.selection = selection;
    r.format = format;
    r.out = out;
    r.date = QDate(2026, 12, 13);
    return r;
}

} // namespace

class TestExportFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each cue runs from the sentence's starting mark to its end mark, in
    // 10 ms units, in both formats.
    void subtitleTimesAreTheMarks()
    {
        // The small course exported whole serves as the selection for both subtitle formats.
        const ExportSelection selection = wholeMaterial(test::smallCourse());
        const QString srt = QString::fromUtf8(srtOf(selection));
        const QString lrc = QString::fromUtf8(lrcOf(selection));
        // Groups 1 to 4 capture the cue's start (hours, minutes, seconds, milliseconds) and groups
        // 5 to 8 capture its end.
        static const QRegularExpression srtCue(QStringLiteral("(\\d\\d):(\\d\\d):(\\d\\d),(\\d\\d\\d) --> "
                                                              "(\\d\\d):(\\d\\d):(\\d\\d),(\\d\\d\\d)"));
        // MultilineOption lets "^" match at each line's start, so only the leading tag of each LRC
        // line is read, as minutes, seconds and hundredths.
        static const QRegularExpression lrcLine(QStringLiteral("^\\[(\\d\\d):(\\d\\d)\\.(\\d\\d)\\]"),
                                                QRegularExpression::MultilineOption);
        // Turns four captured groups into milliseconds: 01:02:03,450 gives
        // ((1·60+2)·60+3)·1000+450 = 3723450.
        const auto ms = [](const QRegularExpressionMatch &m, int from) {
            return ((m.captured(from).toInt() * 60 + m.captured(from + 1).toInt()) * 60 + m.captured(from + 2).toInt())
                       * 1000
                   + m.captured(from + 3).toInt();
        };
        QList<QPair<int, int>> cues;
        for (auto it = srtCue.globalMatch(srt); it.hasNext();) {
            const auto m = it.next();
            cues << QPair<int, int>{ms(m, 1), ms(m, 5)};
        }
        QList<int> lines;
        for (auto it = lrcLine.globalMatch(lrc); it.hasNext();) {
            const auto m = it.next();
            // LRC tags are read straight into 10 ms units: [01:01.23] gives (1·60+1)·100+23 =
            // 6123.
            lines << (m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 100 + m.captured(3).toInt();
        }
        QCOMPARE(cues.size(), selection.sentences.size());
        QCOMPARE(lines.size(), selection.sentences.size() + 1); // and the last end
        for (int i = 0; i < selection.sentences.size(); ++i) {
            const ExportSentence &s = selection.sentences[i];
            // The marks count 10 ms units, so the SRT milliseconds are the mark times ten, while
            // LRC is compared unit for unit.
            QCOMPARE(cues[i].first, s.markStart * 10);
            QCOMPARE(cues[i].second, s.markEnd * 10);
            QCOMPARE(lines[i], s.markStart);
            QVERIFY(srt.contains(s.english) && srt.contains(s.chinese));
        }
        // The extra LRC line carries the last sentence's end mark, not a start.
        QCOMPARE(lines.back(), selection.sentences.back().markEnd);
    }

    void timesPastAnHour_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("srt");
        QTest::addColumn<QString>("lrc");
        // Each row gives units of 10 ms and the expected SRT and LRC strings. For 372345 units
        // (3723450 ms) SRT shows 01:02:03,450, while LRC has no hour field and keeps counting
        // minutes, giving 62:03.45.
        QTest::addRow("zero") << 0 << "00:00:00,000"
                              << "00:00.00";
        QTest::addRow("a unit") << 1 << "00:00:00,010"
                                << "00:00.01";
        QTest::addRow("past a minute") << 6123 << "00:01:01,230"
                                       << "01:01.23";
        QTest::addRow("past an hour") << 372345 << "01:02:03,450"
                                      << "62:03.45";
    }
    void timesPastAnHour()
    {
        QFETCH(int, units);
        QFETCH(QString, srt);
        QFETCH(QString, lrc);
        // Both formatters take the same unit count; SRT shows milliseconds and LRC shows
        // hundredths.
        QCOMPARE(srtTime(units), srt);
        QCOMPARE(lrcTime(units), lrc);
    }

    // The PDF's text holds every sentence's English and Chinese and the
    // header; every font in it is embedded, on A4.
    void pdfHoldsEveryTextWithEmbeddedFonts()
    {
        // The poppler tools are looked up on PATH, and the test is skipped when either one is
        // missing.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
        if (pdftotext.isEmpty() || pdffonts.isEmpty())
            QSKIP("poppler-utils (pdftotext, pdffonts) is not installed");
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("transcript.pdf"));
        const ExportSelection selection = wholeMaterial(test::smallCourse());
        // No progress callback and no cancel flag are given, so the export runs to its end.
        const ExportOutcome outcome = runExport(requestOf(selection, ExportFormat::Pdf, out), {}, nullptr);
        QVERIFY2(outcome.ok, qPrintable(outcome.problem.english));
        // The output file "-" makes pdftotext write the text to standard output, and -layout keeps
        // lines in page order.
        const QString text = run(pdftotext, {QStringLiteral("-layout"), out, QStringLiteral("-")});
        // Layout may break a long line; compare without white space. The
        // CJK font shares some ideographs' glyphs with their radicals (and
        // Latin "fi" is a ligature), and the PDF maps a shared glyph back to
        // the radical: compare in NFKC, a radical standing for any ideograph.
        const auto squeezed = [](QString s) {
            // NFKC folds ligatures and compatibility forms; removing all white space undoes line
            // breaks that the layout adds.
            return s.normalized(QString::NormalizationForm_KC).remove(QRegularExpression(QStringLiteral("\\s")));
        };
        // Builds a regex from the wanted text. Each Han character may match itself or any code
        // point from U+2E80 to U+2FDF, the CJK radical blocks; every other character is escaped to
        // match literally.
        const auto holds = [&](const QString &text, const QString &wanted) {
            QString pattern;
            for (const QChar c : squeezed(wanted))
                pattern += c.script() == QChar::Script_Han ? QStringLiteral("[%1\\x{2E80}-\\x{2FDF}]").arg(c)
                                                           : QRegularExpression::escape(c);
            return QRegularExpression(pattern).match(squeezed(text)).hasMatch();
        };
        for (const ExportSentence &s : selection.sentences) {
            QVERIFY2(holds(text, s.english), qPrintable(s.english));
            QVERIFY2(holds(text, s.chinese), qPrintable(s.chinese + QStringLiteral(" not in:\n") + text));
        }
        // The lesson title in the header is checked the same tolerant way.
        QVERIFY(holds(text, QStringLiteral("见面时的问候")));
        // The course name and the request's date are looked up literally, without the radical
        // tolerance.
        QVERIFY(text.contains(QStringLiteral("英语900句")) && text.contains(QStringLiteral("2026-12-13")));
        // pdffonts prints a heading row and a dashed rule first; mid(2) keeps only the font rows.
        const QStringList fonts = run(pdffonts, {out}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        bool chineseFont = false;
        for (const QString &line : fonts) {
            // name type encoding emb sub uni object ID
            const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The "emb" column is taken fifth from the end, because the type column can itself
            // contain spaces and shift counts from the front.
            QVERIFY2(cols.size() >= 7 && cols[cols.size() - 5] == u"yes", qPrintable(line));
            // A font whose row contains "CJK" is taken to be the Chinese font.
            chineseFont = chineseFont || line.contains(QStringLiteral("CJK"));
        }
        QVERIFY2(chineseFont, "no Chinese font in the PDF");
        // pdfinfo is not checked for separately; its "Page size" line names the paper in
        // parentheses.
        const QString info = run(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {out});
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    }

    void htmlEscapesTheTexts()
    {
        const ExportSelection selection = wholeMaterial(test::smallCourse());
        // The HTML is built in memory, so no file is involved.
        const QString html = QString::fromUtf8(transcriptHtml(selection, QDate(2026, 12, 13)));
        // The apostrophe may be escaped or left as it is, but quotes, the ampersand and the angle
        // brackets must be entities. The small course holds a sentence with all of them.
        QVERIFY(html.contains(QStringLiteral("I&#x27;m &quot;fine&quot; &amp; &lt;well&gt;"))
                || html.contains(QStringLiteral("I'm &quot;fine&quot; &amp; &lt;well&gt;")));
        // The raw tag would mean the sentence's markup reached the page unescaped.
        QVERIFY(!html.contains(QStringLiteral("<well>")));
        for (const ExportSentence &s : selection.sentences)
            QVERIFY(html.contains(s.chinese));
    }

    // What the dialog offers becomes the sentences it names.
    void choicesNameTheirSentences_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qint64>>("ids"); // nothing: refused as empty
        // first and last are 1-based rows, both included: rows 2 to 3 give ids 101 and 102. A
        // range starting past the end selects nothing and is refused.
        QTest::addRow("course") << int(ExportScope::Material) << 1 << 1 << "" << QList<qint64>{100, 101, 102, 103};
        QTest::addRow("rows") << int(ExportScope::Rows) << 2 << 3 << "" << QList<qint64>{101, 102};
        QTest::addRow("rows past the end") << int(ExportScope::Rows) << 3 << 9 << "" << QList<qint64>{};
        QTest::addRow("notebook") << int(ExportScope::Notebook) << 1 << 1 << "" << QList<qint64>{100, 102};
        QTest::addRow("search") << int(ExportScope::Search) << 1 << 1 << "you" << QList<qint64>{101, 103};
        QTest::addRow("search finds nothing") << int(ExportScope::Search) << 1 << 1 << "zebra" << QList<qint64>{};
        // Reviewed sentences keep the order of choice.reviewedToday, not the course's order.
        QTest::addRow("reviewed today") << int(ExportScope::ReviewedToday) << 1 << 1 << "" << QList<qint64>{103, 101};
    }
    void choicesNameTheirSentences()
    {
        QFETCH(int, scope);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, search);
        QFETCH(QList<qint64>, ids);
        QVector<PracticeMaterial> materials{test::smallCourse()};
        // The notebook is added as a material of its own next to the course, so Notebook scope can
        // find it.
        materials << notebookOf(materials);
        ExportChoice choice;
        choice.scope = ExportScope(scope);
        choice.firstRow = first;
        choice.lastRow = last;
        choice.searchText = search;
        // Keys pair a material key with a sentence id. The "365" material is not among the
        // materials, so its entry yields no sentence, leaving 103 then 101.
        choice.reviewedToday = {{QStringLiteral("900"), 103}, {QStringLiteral("900"), 101}, {QStringLiteral("365"), 5}};
        ExportProblem problem;
        const auto selection = selectionOfChoice(choice, materials, &problem);
        // An empty expected list means the choice must be refused, with the problem filled in both
        // languages.
        if (ids.isEmpty()) {
            QVERIFY(!selection);
            QVERIFY(!problem.chinese.isEmpty() && !problem.english.isEmpty());
            return;
        }
        QVERIFY2(selection, qPrintable(problem.english));
        QList<qint64> got;
        for (const ExportSentence &s : selection->sentences)
            got << s.key.id;
        QCOMPARE(got, ids);
    }

    // Today's reviewed sentences: those rated on the local day, each once,
    // in the order first reviewed; yesterday's and resets are not.
    void reviewedTodayFromTheLog()
    {
        QTemporaryDir dir;
        LearnerDb db(dir.path());
        db.open();
        QVERIFY(db.isOpen() && !db.isReadOnly());
        review::ReviewCards cards(db.database());
        // The day starts at 00:05 local time. Subtracting 600 s puts c's rating at 23:55 on the
        // day before.
        const QDateTime morning(QDate(2026, 12, 13), QTime(0, 5));
        const SentenceKey a{QStringLiteral("900"), 7}, b{QStringLiteral("import:2"), 3}, c{QStringLiteral("365"), 9};
        // All three are enrolled two days earlier, outside the day asked about.
        for (const SentenceKey &k : {a, b, c})
            QVERIFY(cards.enrol(k, morning.addDays(-2)));
        QVERIFY(cards.review(c, review::Rating::Good, morning.addSecs(-600))); // yesterday, local time
        // b is rated first (00:05), a at 01:05, and b again at 02:05. The second rating of b
        // neither repeats it nor moves it, so the order is b, a.
        QVERIFY(cards.review(b, review::Rating::Hard, morning));
        QVERIFY(cards.review(a, review::Rating::Again, morning.addSecs(3600)));
        QVERIFY(cards.review(b, review::Rating::Good, morning.addSecs(7200)));
        // c's only rating on the day is a reset, which the log query leaves out.
        QVERIFY(cards.reset(c, morning.addSecs(8000)));
        QString error;
        const QList<SentenceKey> keys = reviewedOn(db.database(), QDate(2026, 12, 13), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(keys, (QList<SentenceKey>{b, a}));
    }

    void refusesTheseOutputs_data()
    {
        QTest::addColumn<QString>("path"); // relative to a fresh folder; "/" starts an absolute one
        QTest::addColumn<int>("format");
        QTest::addRow("nothing") << "" << int(ExportFormat::Pdf);
        QTest::addRow("wrong suffix") << "a.txt" << int(ExportFormat::Pdf);
        QTest::addRow("no suffix for a file") << "transcript" << int(ExportFormat::Srt);
        QTest::addRow("an existing folder") << "folder.pdf" << int(ExportFormat::Pdf);
        // "folder.pdf/.." resolves to the temporary folder itself, an existing folder given as a
        // Takes output.
        QTest::addRow("an existing folder for takes") << "folder.pdf/.." << int(ExportFormat::Takes);
        QTest::addRow("a folder that is not there") << "missing/a.pdf" << int(ExportFormat::Pdf);
        // "locked" is given read and execute permission only further down, so nothing can be
        // created in it.
        QTest::addRow("a folder that cannot be written") << "locked/a.apkg" << int(ExportFormat::Apkg);
        // file.srt is an empty regular file, so no path can lead through it.
        QTest::addRow("a file where a folder would be") << "file.srt/a.srt" << int(ExportFormat::Srt);
        QTest::addRow("a new line in the name") << "a\nb.lrc" << int(ExportFormat::Lrc);
        QTest::addRow("takes into a pdf") << "takes.pdf" << int(ExportFormat::Takes);
        // An absolute path is used as it is, outside the temporary folder.
        QTest::addRow("a system folder") << "/proc/orvalen.html" << int(ExportFormat::Html);
    }
    void refusesTheseOutputs()
    {
        QFETCH(QString, path);
        QFETCH(int, format);
        QTemporaryDir dir;
        // Each row starts from the same layout: a folder named like a PDF, a folder without write
        // permission, and an empty file named like a subtitle.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QFile file(dir.filePath(QStringLiteral("file.srt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The snapshot shows whether the refused export created, replaced or removed anything.
        const QStringList before = entriesOf(dir.path());
        // An empty path and absolute paths pass unchanged; all others are joined to the temporary
        // folder.
        const QString out = path.isEmpty() || path.startsWith(QLatin1Char('/')) ? path : dir.filePath(path);
        const ExportOutcome outcome =
            runExport(requestOf(wholeMaterial(test::smallCourse()), ExportFormat(format), out), {}, nullptr);
        // Write permission comes back before any check, because a failing QVERIFY returns at once
        // and would leave a folder QTemporaryDir cannot empty.
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.problem.english.isEmpty() && !outcome.problem.chinese.isEmpty());
        // The top level must be unchanged and "locked" must stay empty, so a refusal leaves no
        // partial or temporary file.
        QCOMPARE(entriesOf(dir.path()), before);
        QVERIFY(entriesOf(dir.filePath(QStringLiteral("locked"))).isEmpty());
    }

    // A title from an imported course may hold anything; the file name made
    // of it holds none of the characters that change where a file goes.
    void namesMadeSafe_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // Slashes, backslashes, quotes and control characters become "_", and leading dots are
        // dropped. "../../etc/passwd" first becomes ".._.._etc_passwd" and then "_.._etc_passwd".
        // A title with nothing usable left falls back to a fixed name.
        QTest::addRow("plain") << "英语900句"
                               << "英语900句";
        QTest::addRow("slashes") << "a/b\\c"
                                 << "a_b_c";
        QTest::addRow("climbing out") << "../../etc/passwd"
                                      << "_.._etc_passwd";
        QTest::addRow("quotes") << "Tom's \"best\""
                                << "Tom_s _best_";
        QTest::addRow("hidden") << ".bashrc"
                                << "bashrc";
        QTest::addRow("control") << "a\nb\tc"
                                 << "a_b_c";
        QTest::addRow("nothing left") << "   "
                                      << "orvalen";
    }
    void namesMadeSafe()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(safeFileName(title), name);
        // The selection is built from a title, a material key and no sentences; only the title
        // feeds the name.
        ExportSelection selection{title, QStringLiteral("import:1"), {}};
        // The suggested name is the safe name plus the format's suffix.
        QCOMPARE(suggestedFileName(selection, ExportFormat::Pdf), name + QStringLiteral(".pdf"));
    }

    void refusesAnEmptySelection()
    {
        QTemporaryDir dir;
        // A notebook with no sentences must be refused as a failure, not reported as a
        // cancellation, and must write no file.
        ExportSelection empty{QStringLiteral("生句本"), kNotebookKey, {}};
        const ExportOutcome outcome =
            runExport(requestOf(empty, ExportFormat::Html, dir.filePath(QStringLiteral("a.html"))), {}, nullptr);
        QVERIFY(!outcome.ok && !outcome.cancelled);
        QVERIFY(entriesOf(dir.path()).isEmpty());
    }

    // Sentences of two recordings have no one timeline to subtitle.
    void refusesSubtitlesOfSeveralCourses()
    {
        QTemporaryDir dir;
        QVector<PracticeMaterial> materials{
            test::smallCourse(), test::smallCourse(QStringLiteral("365"), QStringLiteral("/nowhere/365.sec"))};
        const ExportSelection notebook = wholeMaterial(notebookOf(materials));
        QVERIFY(!notebook.isOneRecording());
        const ExportOutcome outcome =
            runExport(requestOf(notebook, ExportFormat::Srt, dir.filePath(QStringLiteral("a.srt"))), {}, nullptr);
        QVERIFY(!outcome.ok);
        QVERIFY(entriesOf(dir.path()).isEmpty());
        // A mixed list is numbered by its own order.
        QCOMPARE(notebook.sentences[2].number, 3);
    }

    // Cancelled half-way through the pages, the PDF is not there and a file
    // that was there keeps what it held.
    void cancelLeavesNothing()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("a.pdf"));
        // An earlier file at the output path must come through the cancelled export byte for byte.
        QFile earlier(out);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        PracticeMaterial many = test::smallCourse();
        // Sixty more copies of the course's sentences make the transcript run to several pages.
        for (int i = 0; i < 60; ++i)
            many.sentences += test::smallCourse().sentences;
        std::atomic<bool> cancel{false};
        int pages = 0;
        const ExportOutcome outcome = runExport(
            requestOf(wholeMaterial(many), ExportFormat::Pdf, out),
            [&](int done, int total) {
                pages = total;
                if (done == 1)
                    cancel = true;
            },
            &cancel);
        QVERIFY(pages > 1);
        QVERIFY(!outcome.ok && outcome.cancelled);
        // Only the earlier file is left, with no temporary or partial PDF beside it.
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("a.pdf")});
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    }
};

QTEST_MAIN(TestExportFormats)
#include "tst_exportformats.moc"
