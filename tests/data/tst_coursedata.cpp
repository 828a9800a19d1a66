// Checks the bundled course texts the way a careful editor would: shape of
// every line, no repeats, and the punctuation of each language.
#include "testpaths.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

namespace {

struct Line {
    int number;
    QString chinese;
    QString english;
};

struct Course {
    QList<Line> lines;
    QStringList problems;
};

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
    for (int i = 0; i < rows.size(); ++i) {
        const QString &row = rows[i];
        const int n = i + 1;
        if (row.isEmpty() || row.startsWith(QLatin1Char('#')))
            continue;
        if (row.endsWith(QLatin1Char('\r')))
            c.problems << QStringLiteral("line %1: carriage return").arg(n);
        const QStringList fields = row.split(QLatin1Char('\t'));
        if (fields.size() != 2) {
            c.problems << QStringLiteral("line %1: %2 columns").arg(n).arg(fields.size());
            continue;
        }
        for (const QString &field : fields) {
            if (field.isEmpty())
                c.problems << QStringLiteral("line %1: empty field").arg(n);
            else if (field != field.trimmed())
                c.problems << QStringLiteral("line %1: leading or trailing space").arg(n);
        }
        c.lines.append({n, fields[0], fields[1]});
    }
    return c;
}

// Full-width marks that belong only in the Chinese text.
const QRegularExpression kChinesePunct(QStringLiteral("[，。？！：；“”‘’（）、《》…—]"));
// ASCII sentence punctuation in Chinese text, except a '.' or ':' between digits.
const QRegularExpression kAsciiPunct(QStringLiteral("[,?!;]|(?<!\\d)[.:]|[.:](?!\\d)"));

} // namespace

class TestCourseData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void course_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("expectedCount");
        QTest::addRow("900") << "data/courses/900.tsv" << 900;
        QTest::addRow("365") << "data/courses/365.tsv" << 365;
    }

    void course()
    {
        QFETCH(QString, file);
        QFETCH(int, expectedCount);
        Course c = readCourse(orvalen::test::sourceDir() + QLatin1Char('/') + file);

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

    // The check itself must catch what it claims to.
    void checkCatchesFaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("three columns") << QByteArray("你好。\tHello.\textra\n");
        QTest::addRow("empty english") << QByteArray("你好。\t\n");
        QTest::addRow("trailing space") << QByteArray("你好。\tHello. \n");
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
