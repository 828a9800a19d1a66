// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The program's command line: --version and --help answer and end; nothing
// else changes how it starts.
#include "main/commandline.h"

#include <QProcess>
#include <QTest>

using namespace orvalen;

// Checks two things. The real program must answer --version and --help on standard output and end
// with code 0. answerCommandLine must return nothing for every other command line, so the program
// starts as usual.
class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersAndEnds_data();
    void answersAndEnds();
    void otherArgumentsStartTheProgram_data();
    void otherArgumentsStartTheProgram();
};

void TestCommandLine::answersAndEnds_data()
{
    QTest::addColumn<QStringList>("args");
    // The expected first line of standard output.
    QTest::addColumn<QString>("firstLine");

    const QString version = QStringLiteral("orvalen ") + QStringLiteral(ORVALEN_VERSION);
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
    // The version option is found anywhere among the arguments, even after toolkit options with
    // values.
    QTest::newRow("version beside other arguments") << QStringList{"-style", "fusion", "--version"} << version;
    QTest::newRow("--help") << QStringList{"--help"} << "Usage: orvalen [options]";
    QTest::newRow("-h") << QStringList{"-h"} << "Usage: orvalen [options]";
}

// Runs the real program with no display at all: the answer needs none.
void TestCommandLine::answersAndEnds()
{
    QFETCH(QStringList, args);
    QFETCH(QString, firstLine);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without any display or platform variable, a program that needed a window to answer could not
    // succeed. A clean exit with code 0 therefore shows that the answer comes before any display
    // is used.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVALEN_PROGRAM), args);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // Section 0 is the text before the first newline.
    QCOMPARE(out.section(QLatin1Char('\n'), 0, 0), firstLine);
    // The usage text must name both options.
    if (firstLine.startsWith(QLatin1String("Usage")))
        QVERIFY2(out.contains(QLatin1String("--version")) && out.contains(QLatin1String("--help")), qPrintable(out));
}

void TestCommandLine::otherArgumentsStartTheProgram_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("toolkit's own") << QStringList{"-platform", "offscreen", "-style", "fusion"};
    QTest::newRow("unknown option") << QStringList{"--fullscreen"};
    QTest::newRow("a file") << QStringList{"course.tsv"};
    // After "--", "--version" is an ordinary argument and no longer an option, so the program
    // starts.
    QTest::newRow("after the end of options") << QStringList{"--", "--version"};
}

void TestCommandLine::otherArgumentsStartTheProgram()
{
    QFETCH(QStringList, args);
    // The program's name comes first, as in argv; nullopt means there is no answer and the program
    // starts.
    QCOMPARE(answerCommandLine(QStringList{QStringLiteral("orvalen")} + args), std::nullopt);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
