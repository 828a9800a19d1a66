// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Checks the bundled course texts the way a careful editor would: shape of
// every line, no repeats within a course or across the two, the punctuation
// of each language, the usage notes, and the calendar of the sentence-a-day
// course.
#include "coursebuild.h"
#include "coursesource.h"
#include "material/coursedb.h"
#include "testpaths.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

struct Line {
    int number;
    QString heading; // the '#' line above it, without the '#'
    QString chinese;
    QString english;
    QString note; // empty when the line has none
    QString rule; // the sentence-a-day course's date rule, empty for most lines
};

struct Course {
    QList<Line> lines;
    QStringList problems;
};

// Full-width marks that belong only in the Chinese text.
const QRegularExpression kChinesePunct(QStringLiteral("[，。？！：；“”‘’（）、《》…—]"));
// ASCII sentence punctuation in Chinese text, except a '.' or ':' between digits.
const QRegularExpression kAsciiPunct(QStringLiteral("[,?!;]|(?<!\\d)[.:]|[.:](?!\\d)"));
// English quoted in a note, where English punctuation is right.
const QRegularExpression kQuoted(QStringLiteral("“[^”]*”"));

// A note is Chinese prose: full-width punctuation outside its quotes, and a
// full stop at the end.
QString noteProblem(const QString &note)
{
    if (!note.endsWith(u'。'))
        return QStringLiteral("note does not end with 。");
    QString outside = note;
    outside.remove(kQuoted);
    if (outside.contains(kAsciiPunct))
        return QStringLiteral("ASCII punctuation in the note outside its quotes");
    if (outside.contains(u'“') || outside.contains(u'”'))
        return QStringLiteral("unbalanced quotes in the note");
    return {};
}

// Columns: the sentence id, Chinese, English, and optionally an empty recording column, a
// note and a date rule. The bundled courses are spoken, so a recording column stays empty.
Course readCourse(const QString &path)
{
    Course c;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        c.problems << QStringLiteral("cannot open %1").arg(path);
        return c;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        c.problems << QStringLiteral("byte order mark at the start");
    const QStringList rows = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    QString heading;
    for (int i = 0; i < rows.size(); ++i) {
        const QString &row = rows[i];
        const int n = i + 1;
        if (row.startsWith(QLatin1Char('#'))) {
            heading = row.mid(1).trimmed();
            continue;
        }
        if (row.isEmpty())
            continue;
        if (row.endsWith(QLatin1Char('\r')))
            c.problems << QStringLiteral("line %1: carriage return").arg(n);
        QStringList fields = row.split(QLatin1Char('\t'));
        if (fields.size() != 3 && fields.size() != 5 && fields.size() != 6) {
            c.problems << QStringLiteral("line %1: %2 columns").arg(n).arg(fields.size());
            continue;
        }
        if (fields.takeFirst().toInt() <= 0)
            c.problems << QStringLiteral("line %1: no sentence id").arg(n);
        if (fields.size() >= 4 && !fields[2].isEmpty())
            c.problems << QStringLiteral("line %1: a recording in a spoken course").arg(n);
        QStringList texts = {fields[0], fields[1]};
        if (fields.size() >= 4)
            texts << fields[3];
        if (fields.size() == 5)
            texts << fields[4];
        for (const QString &field : std::as_const(texts)) {
            if (field.isEmpty())
                c.problems << QStringLiteral("line %1: empty field").arg(n);
            else if (field != field.trimmed())
                c.problems << QStringLiteral("line %1: leading or trailing space").arg(n);
        }
        Line line{n,
                  heading,
                  fields[0],
                  fields[1],
                  fields.size() >= 4 ? fields[3] : QString(),
                  fields.size() == 5 ? fields[4] : QString()};
        if (!line.note.isEmpty())
            if (const QString why = noteProblem(line.note); !why.isEmpty())
                c.problems << QStringLiteral("line %1: %2").arg(n).arg(why);
        c.lines.append(line);
    }
    return c;
}

Course readBundled(const QString &code)
{
    return readCourse(orvalen::test::sourceDir() + QStringLiteral("/data/courses/%1.tsv").arg(code));
}

// Said in both courses on purpose: greetings a learner needs in each.
const QSet<QString> kSetPhrases = {
    QStringLiteral("Happy New Year!"),
    QStringLiteral("新年快乐！"),
    QStringLiteral("Merry Christmas!"),
    QStringLiteral("圣诞快乐！"),
};

// The heading of the sentence-a-day course's last group: one line, spoken on
// 29 February of a leap year only. It comes after 31 December so that row k
// is day k of a common year and the row numbers of earlier builds, which
// resume points store, still name the same sentences.
const QString kLeapHeading = QStringLiteral("闰年 2月29日 Leap day");

const QStringList kMonths = {
    QStringLiteral("January"),   QStringLiteral("February"), QStringLiteral("March"),    QStringLiteral("April"),
    QStringLiteral("May"),       QStringLiteral("June"),     QStringLiteral("July"),     QStringLiteral("August"),
    QStringLiteral("September"), QStringLiteral("October"),  QStringLiteral("November"), QStringLiteral("December"),
};

// The date of the sentence-a-day line at index `i` (0 = 1 January) in a
// common year.
QDate dayOfLine(int i)
{
    return QDate(2025, 1, 1).addDays(i);
}

int wordCount(const QString &english)
{
    return int(english.split(u' ', Qt::SkipEmptyParts).size());
}

// Ranks from 1, ties sharing their mean rank.
std::vector<double> ranks(const std::vector<double> &values)
{
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> rank(values.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]])
            ++j;
        for (std::size_t k = i; k <= j; ++k)
            rank[order[k]] = (double(i) + double(j)) / 2 + 1;
        i = j + 1;
    }
    return rank;
}

// Spearman's rank correlation: the Pearson correlation of the ranks.
double spearman(const std::vector<double> &x, const std::vector<double> &y)
{
    const std::vector<double> rx = ranks(x), ry = ranks(y);
    const double n = double(rx.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < rx.size(); ++i) {
        mx += rx[i] / n;
        my += ry[i] / n;
    }
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < rx.size(); ++i) {
        sxy += (rx[i] - mx) * (ry[i] - my);
        sxx += (rx[i] - mx) * (rx[i] - mx);
        syy += (ry[i] - my) * (ry[i] - my);
    }
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

// The topics of the 900 course in their order, with the mean words of their
// English; the exchanges (their headings are the turns "问" and "答") and the
// long tier are not topics.
std::vector<std::pair<QString, double>> topicLengths(const Course &c)
{
    std::vector<std::pair<QString, double>> topics;
    std::map<QString, std::pair<int, int>> sums; // heading -> words, lines
    for (const Line &l : c.lines) {
        if (l.heading == QStringLiteral("问") || l.heading == QStringLiteral("答")
            || l.heading.startsWith(QStringLiteral("长一点的句子")))
            continue;
        if (topics.empty() || topics.back().first != l.heading)
            topics.emplace_back(l.heading, 0);
        auto &[words, lines] = sums[l.heading];
        words += wordCount(l.english);
        ++lines;
    }
    for (auto &[heading, mean] : topics)
        mean = double(sums[heading].first) / sums[heading].second;
    return topics;
}

} // namespace

class TestCourseData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void course_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("expectedCount");
        QTest::addRow("900") << "900" << 900;
        QTest::addRow("365") << "365" << 366; // a line a day, and 29 February
    }

    void course()
    {
        QFETCH(QString, code);
        QFETCH(int, expectedCount);
        Course c = readBundled(code);

        QHash<QString, int> english, chinese;
        for (const Line &l : std::as_const(c.lines)) {
            if (const int first = english.value(l.english); first)
                c.problems << QStringLiteral("line %1: English repeats line %2").arg(l.number).arg(first);
            if (const int first = chinese.value(l.chinese); first)
                c.problems << QStringLiteral("line %1: Chinese repeats line %2").arg(l.number).arg(first);
            english.insert(l.english, l.number);
            chinese.insert(l.chinese, l.number);
            if (l.english.contains(kChinesePunct))
                c.problems << QStringLiteral("line %1: Chinese punctuation in the English").arg(l.number);
            if (l.chinese.contains(kAsciiPunct))
                c.problems << QStringLiteral("line %1: ASCII punctuation in the Chinese").arg(l.number);
        }
        QVERIFY2(c.problems.isEmpty(), qPrintable(c.problems.join(QLatin1Char('\n'))));
        QCOMPARE(c.lines.size(), expectedCount);
    }

    // A learner doing both courses should not meet the same sentence twice,
    // apart from the few set phrases each course needs.
    void noRepeatsAcrossCourses()
    {
        const Course a = readBundled(QStringLiteral("900"));
        const Course b = readBundled(QStringLiteral("365"));
        QHash<QString, int> seen;
        for (const Line &l : a.lines) {
            seen.insert(l.english, l.number);
            seen.insert(l.chinese, l.number);
        }
        QStringList repeats;
        for (const Line &l : b.lines)
            for (const QString &text : {l.english, l.chinese})
                if (seen.contains(text) && !kSetPhrases.contains(text))
                    repeats << QStringLiteral("365.tsv:%1 repeats 900.tsv:%2: %3")
                                   .arg(l.number)
                                   .arg(seen.value(text))
                                   .arg(text);
        QVERIFY2(repeats.isEmpty(), qPrintable(repeats.join(QLatin1Char('\n'))));
    }

    // Every month holds one line per day, in order, and the leap day comes last.
    void sentenceADayFollowsTheCalendar()
    {
        const Course c = readBundled(QStringLiteral("365"));
        QStringList expected, found;
        for (int m = 0; m < 12; ++m)
            expected << QStringLiteral("%1 %2").arg(kMonths[m]).arg(QDate(2025, m + 1, 1).daysInMonth());
        expected << QStringLiteral("%1 1").arg(kLeapHeading);
        QString current;
        int count = 0;
        const auto close = [&] {
            if (count)
                found << QStringLiteral("%1 %2").arg(current).arg(count);
        };
        for (const Line &l : c.lines) {
            QString key = l.heading;
            for (const QString &month : kMonths)
                if (l.heading.endsWith(month))
                    key = month;
            if (key != current) {
                close();
                current = key;
                count = 0;
            }
            ++count;
        }
        close();
        QCOMPARE(found, expected);
        QVERIFY2(c.lines.last().note.contains(QStringLiteral("闰年")), "the leap-day line says when it is used");
    }

    // Holidays stand on their day, or for a holiday that moves (a lunar date,
    // "the second Sunday") on a day it can fall on, with a note that says so.
    void holidaysOnTheirDays_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QDate>("earliest");
        QTest::addColumn<QDate>("latest");
        const auto day = [](int m, int d) { return QDate(2025, m, d); };
        QTest::addRow("new year") << "Happy New Year!" << day(1, 1) << day(1, 1);
        QTest::addRow("valentine") << "Happy Valentine's Day!" << day(2, 14) << day(2, 14);
        QTest::addRow("women") << "Happy Women's Day!" << day(3, 8) << day(3, 8);
        QTest::addRow("april fools") << "It's April Fools' Day. Don't get fooled!" << day(4, 1) << day(4, 1);
        QTest::addRow("may day") << "Happy May Day!" << day(5, 1) << day(5, 1);
        QTest::addRow("children") << "Happy Children's Day!" << day(6, 1) << day(6, 1);
        QTest::addRow("teachers") << "Happy Teachers' Day!" << day(9, 10) << day(9, 10);
        QTest::addRow("national") << "Happy National Day!" << day(10, 1) << day(10, 1);
        QTest::addRow("halloween") << "Happy Halloween!" << day(10, 31) << day(10, 31);
        QTest::addRow("christmas") << "Merry Christmas!" << day(12, 25) << day(12, 25);
        QTest::addRow("lunar new year") << "Happy Lunar New Year!" << day(1, 21) << day(2, 20);
        QTest::addRow("lantern") << "Happy Lantern Festival!" << day(2, 4) << day(3, 6);
        QTest::addRow("dragon boat") << "Happy Dragon Boat Festival!" << day(5, 28) << day(6, 25);
        QTest::addRow("qixi") << "Happy Qixi Festival!" << day(7, 31) << day(8, 29);
        QTest::addRow("mid-autumn") << "Happy Mid-Autumn Festival!" << day(9, 7) << day(10, 8);
        QTest::addRow("double ninth") << "It's the Double Ninth Festival, a day to honor our elders." << day(10, 1)
                                      << day(11, 1);
        QTest::addRow("mother") << "Happy Mother's Day, Mom!" << day(5, 8) << day(5, 14);
        QTest::addRow("father") << "Happy Father's Day, Dad!" << day(6, 15) << day(6, 21);
        QTest::addRow("thanksgiving") << "Happy Thanksgiving!" << day(11, 22) << day(11, 28);
    }
    void holidaysOnTheirDays()
    {
        QFETCH(QString, english);
        QFETCH(QDate, earliest);
        QFETCH(QDate, latest);
        const Course c = readBundled(QStringLiteral("365"));
        int at = -1;
        for (int i = 0; i < 365 && i < c.lines.size(); ++i)
            if (c.lines[i].english == english)
                at = i;
        QVERIFY2(at >= 0, "no such line among the days");
        const QDate date = dayOfLine(at);
        QVERIFY2(date >= earliest && date <= latest,
                 qPrintable(QStringLiteral("line %1 is %2").arg(c.lines[at].number).arg(date.toString(u"MMMM d"))));
        if (earliest != latest)
            QVERIFY2(!c.lines[at].note.isEmpty(), "a holiday that moves needs a note on when it falls");
    }

    // The course tool reads both sources as they are: ids, columns and the
    // sentence-a-day course's date rules.
    void courseToolReadsTheSource_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addRow("900") << "900";
        QTest::addRow("365") << "365";
    }
    void courseToolReadsTheSource()
    {
        QFETCH(QString, code);
        const QString path = orvalen::test::sourceDir() + QStringLiteral("/data/courses/%1.tsv").arg(code);
        try {
            const orvalen::course::CourseSource source = orvalen::course::readCourseSource(path);
            if (code == QLatin1String("900"))
                for (const auto &line : source.lines)
                    QVERIFY2(line.calendarRule.isEmpty(), "date rules belong to the sentence-a-day course");
        } catch (const orvalen::course::CourseError &e) {
            QFAIL(qPrintable(e.text));
        }
    }

    // The lines about a day that moves with the Chinese calendar carry its
    // rule, and no two lines claim the same day.
    void movingDaysHaveTheirRule_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("rule");
        QTest::addRow("eve") << "We're staying up late to see in the Lunar New Year."
                             << "lunar:12-last";
        QTest::addRow("spring festival") << "Happy Lunar New Year!"
                                         << "lunar:1-1";
        QTest::addRow("back to work") << "The holiday is over. Back to work!"
                                      << "lunar:1-8";
        QTest::addRow("holiday mode") << "I'm still in holiday mode."
                                      << "lunar:1-9";
        QTest::addRow("lantern") << "Happy Lantern Festival!"
                                 << "lunar:1-15";
        QTest::addRow("qingming") << "On Qingming, we remember those we have lost."
                                  << "term:清明";
        QTest::addRow("dragon boat") << "Happy Dragon Boat Festival!"
                                     << "lunar:5-5";
        QTest::addRow("summer solstice") << "Today is the longest day of the year."
                                         << "term:夏至";
        QTest::addRow("qixi") << "Happy Qixi Festival!"
                              << "lunar:7-7";
        QTest::addRow("start of autumn") << "Today is the start of autumn on the Chinese calendar."
                                         << "term:立秋";
        QTest::addRow("mid-autumn") << "Happy Mid-Autumn Festival!"
                                    << "lunar:8-15";
        QTest::addRow("double ninth") << "It's the Double Ninth Festival, a day to honor our elders."
                                      << "lunar:9-9";
        QTest::addRow("winter solstice") << "It's the winter solstice, so we're having dumplings."
                                         << "term:冬至";
    }
    void movingDaysHaveTheirRule()
    {
        QFETCH(QString, english);
        QFETCH(QString, rule);
        const Course c = readBundled(QStringLiteral("365"));
        const auto line =
            std::find_if(c.lines.cbegin(), c.lines.cend(), [&](const Line &l) { return l.english == english; });
        QVERIFY2(line != c.lines.cend(), "no such line");
        QCOMPARE(line->rule, rule);
        QVERIFY2(!line->note.isEmpty(), "a line shown on a moving day says so in its note");
        QCOMPARE(std::count_if(c.lines.cbegin(), c.lines.cend(), [&](const Line &l) { return l.rule == rule; }), 1);
    }

    // A learner opening the sentence of the day finds a word on it, never the
    // translation said again.
    void everySentenceOfTheDayHasANote()
    {
        const Course c = readBundled(QStringLiteral("365"));
        QStringList missing;
        for (const Line &l : c.lines) {
            QString bare = l.note;
            bare.remove(QRegularExpression(QStringLiteral("[，。！？；：“”、\\s]")));
            QString chinese = l.chinese;
            chinese.remove(QRegularExpression(QStringLiteral("[，。！？；：“”、\\s]")));
            if (l.note.isEmpty())
                missing << QStringLiteral("line %1: no note").arg(l.number);
            else if (bare == chinese || chinese.contains(bare))
                missing << QStringLiteral("line %1: the note only repeats the translation").arg(l.number);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }

    // The 900 course grows: its long sentences (12 words or more) are many,
    // and spread over the last third instead of standing in one block.
    void longSentencesSpreadOverTheLastThird()
    {
        const Course c = readBundled(QStringLiteral("900"));
        const int size = int(c.lines.size());
        const int lastThird = size - size / 3;
        constexpr int kParts = 4;
        QList<int> perPart(kParts, 0);
        int total = 0;
        for (int i = lastThird; i < size; ++i)
            if (wordCount(c.lines[i].english) >= 12) {
                ++total;
                ++perPart[(i - lastThird) * kParts / (size - lastThird)];
            }
        QVERIFY2(total >= 60, qPrintable(QStringLiteral("%1 long sentences in the last third").arg(total)));
        // Each quarter of the last third holds at least a tenth of them.
        for (int part = 0; part < kParts; ++part)
            QVERIFY2(perPart[part] * 10 >= total,
                     qPrintable(QStringLiteral("long sentences per quarter of the last third: %1")
                                    .arg(QStringList([&] {
                                             QStringList l;
                                             for (int n : perPart)
                                                 l << QString::number(n);
                                             return l;
                                         }())
                                             .join(u' '))));
    }

    // Topic by topic the sentences get longer. The threshold 0.7 asks for a
    // clear rising trend (a random order of 30 topics reaches 0.6 less than once
    // in a thousand) while leaving room to put survival and courtesy first
    // where their needs, not their length, decide.
    void topicsGrowLonger()
    {
        const auto topics = topicLengths(readBundled(QStringLiteral("900")));
        QVERIFY(topics.size() >= 20);
        std::vector<double> order, mean;
        QStringList shown;
        for (const auto &[heading, words] : topics) {
            order.push_back(double(order.size()));
            mean.push_back(words);
            shown << QStringLiteral("%1 %2").arg(heading).arg(words, 0, 'f', 2);
        }
        const double rho = spearman(order, mean);
        QVERIFY2(rho >= 0.7, qPrintable(QStringLiteral("rho %1\n%2").arg(rho).arg(shown.join(u'\n'))));
    }

    void spearmanRanks_data()
    {
        QTest::addColumn<QList<double>>("y");
        QTest::addColumn<double>("rho");
        QTest::addRow("rising") << QList<double>{1, 2, 5, 9} << 1.0;
        QTest::addRow("falling") << QList<double>{4, 3, 2, 1} << -1.0;
        QTest::addRow("ties") << QList<double>{1, 1, 2, 2} << 0.894427191;
        QTest::addRow("flat") << QList<double>{3, 3, 3, 3} << 0.0;
    }
    void spearmanRanks()
    {
        QFETCH(QList<double>, y);
        QFETCH(double, rho);
        const std::vector<double> x = {0, 1, 2, 3};
        QVERIFY(std::abs(spearman(x, std::vector<double>(y.begin(), y.end())) - rho) < 1e-6);
    }

    // The 900 course was reordered: a learner's notebook made from the
    // edition in which each sentence stood at the row of its id keeps every
    // mark on its own sentence when the course tool takes the new order in.
    void reorderedCourseKeepsEveryMark()
    {
        using namespace orvalen;
        const course::CourseSource source =
            course::readCourseSource(orvalen::test::sourceDir() + QStringLiteral("/data/courses/900.tsv"));
        std::vector<CourseRecord> now;
        for (const auto &l : source.lines)
            now.push_back({l.chinese, l.english, qint64(now.size() + 1) * 1000, l.note, l.id, false, {}});
        std::vector<CourseRecord> before = now;
        std::sort(before.begin(), before.end(),
                  [](const CourseRecord &a, const CourseRecord &b) { return a.id < b.id; });
        QVERIFY2(!std::equal(before.begin(), before.end(), now.begin(),
                             [](const CourseRecord &a, const CourseRecord &b) { return a.id == b.id; }),
                 "the course keeps the order of its ids");

        QTemporaryDir tmp;
        const QString learner = tmp.filePath(QStringLiteral("learner"));
        const QString newer = tmp.filePath(QStringLiteral("newer"));
        QVERIFY(QDir().mkpath(learner) && QDir().mkpath(newer));
        const QString learnerDb = learner + QStringLiteral("/cEnglish.mdb");
        QString why;
        QVERIFY2(writeCourseDatabase(QString(), learnerDb, u"900", before, &why), qPrintable(why));
        QVERIFY2(writeCourseDatabase(QString(), newer + QStringLiteral("/cEnglish.mdb"), u"900", now, &why),
                 qPrintable(why));
        // Every third sentence by row of the old edition is in the notebook.
        QSet<qint64> marked;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("marks"));
            db.setDatabaseName(learnerDb);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("UPDATE en900 SET isreaded = 1 WHERE rowid % 3 = 0")));
            QVERIFY(q.exec(QStringLiteral("SELECT sentence_id FROM en900 WHERE isreaded <> 0")));
            while (q.next())
                marked.insert(q.value(0).toLongLong());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("marks"));
        QCOMPARE(marked.size(), qsizetype(before.size() / 3));

        course::updateCourses(newer + QStringLiteral("/cEnglish.mdb"), learner);
        const std::optional<Courses> after = readCourses(learnerDb, &why);
        QVERIFY2(after, qPrintable(why));
        const std::vector<CourseRecord> &rows = after->at(QStringLiteral("900"));
        QCOMPARE(rows.size(), now.size());
        QSet<qint64> stillMarked;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].id, now[i].id); // in the new order
            if (rows[i].marked)
                stillMarked.insert(rows[i].id);
        }
        QCOMPARE(stillMarked, marked);
    }

    // The check itself must catch what it claims to.
    void checkCatchesFaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("three columns") << QByteArray("1\t你好。\tHello.\textra\n");
        QTest::addRow("seven columns") << QByteArray("1\t你好。\tHello.\t\t说明。\tlunar:1-1\textra\n");
        QTest::addRow("recording") << QByteArray("1\t你好。\tHello.\thello.wav\t说明。\n");
        QTest::addRow("empty english") << QByteArray("1\t你好。\t\n");
        QTest::addRow("empty note") << QByteArray("1\t你好。\tHello.\t\t\n");
        QTest::addRow("trailing space") << QByteArray("1\t你好。\tHello. \n");
        QTest::addRow("note without full stop") << QByteArray("1\t你好。\tHello.\t\t打招呼用\n");
        QTest::addRow("note with ASCII comma") << QByteArray("1\t你好。\tHello.\t\t打招呼,很常用。\n");
        QTest::addRow("no id") << QByteArray("你好。\tHello.\n");
        QTest::addRow("id not a number") << QByteArray("一\t你好。\tHello.\n");
    }
    void checkCatchesFaults()
    {
        QFETCH(QByteArray, content);
        QTemporaryFile f;
        QVERIFY(f.open());
        f.write(content);
        f.close();
        QVERIFY(!readCourse(f.fileName()).problems.isEmpty());
    }

    void noteRules_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("plain") << "口语，朋友之间用。" << true;
        QTest::addRow("quoted English") << "美国人更常说“Let's split it.”。" << true;
        QTest::addRow("English word") << "比 Thank you 随意。" << true;
        QTest::addRow("ascii outside quotes") << "口语, 朋友之间用。" << false;
        QTest::addRow("open quote") << "也说“See you.。" << false;
        QTest::addRow("no full stop") << "口语" << false;
    }
    void noteRules()
    {
        QFETCH(QString, note);
        QFETCH(bool, accepted);
        QCOMPARE(noteProblem(note).isEmpty(), accepted);
    }

    void punctuationRules_data()
    {
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<bool>("asciiFound");
        QTest::addRow("full-width") << "你好，今天几号？" << false;
        QTest::addRow("ascii comma") << "你好,今天几号？" << true;
        QTest::addRow("ascii question") << "今天几号?" << true;
        QTest::addRow("decimal") << "一共3.5元。" << false;
        QTest::addRow("clock time") << "十点见，10:30也行。" << false;
        QTest::addRow("final full stop") << "我很好." << true;
    }
    void punctuationRules()
    {
        QFETCH(QString, chinese);
        QFETCH(bool, asciiFound);
        QCOMPARE(chinese.contains(kAsciiPunct), asciiFound);
        QVERIFY(!QStringLiteral("I'm fine, thanks.").contains(kChinesePunct));
        QVERIFY(QStringLiteral("I'm fine，thanks.").contains(kChinesePunct));
    }
};

QTEST_GUILESS_MAIN(TestCourseData)
#include "tst_coursedata.moc"
