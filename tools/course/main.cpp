// orvalen-course: builds a course's audio file and database table, or the
// program's silent default recording. See usage() for the command line.

#include "checkcommand.h"
#include "coursebuild.h"
#include "coursesource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QStringList>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

using namespace orvalen::course;

constexpr int kRefused = 1;
constexpr int kUsage = 2;

// Whether the counter line is open on the terminal, so a message starts on a
// line of its own.
bool g_counterOpen = false;

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

const char kUsageText[] =
    "usage:\n"
    "  orvalen-course build --code 365|900 --sentences FILE.tsv --out DIR\n"
    "      speaks or reads every sentence of FILE.tsv and writes DIR/source/CODE.sec\n"
    "      and the table enCODE of DIR/cEnglish.mdb (the other table stays).\n"
    "      FILE.tsv, UTF-8, one sentence a line: Chinese<TAB>English[<TAB>recording\n"
    "      [<TAB>note]], the recording's path relative to FILE.tsv's folder (empty\n"
    "      when only a note follows); '#' lines are topic headings (the two voices\n"
    "      take turns by topic), blank lines are skipped.\n"
    "  orvalen-course silence --out FILE.wav [--seconds 1] [--rate 22050]\n"
    "      writes a short silent 16-bit mono WAV\n";

// The help lists every command.
QString fullUsage()
{
    return QLatin1String(kUsageText) + QLatin1String(kCheckUsage);
}

int usage(const QString &problem)
{
    print(stderr, QStringLiteral("orvalen-course: %1\n").arg(problem) + fullUsage());
    return kUsage;
}

// "--name value" pairs; false on anything else.
bool parseOptions(const QStringList &args, const QStringList &known, QMap<QString, QString> *values,
                  QString *problem)
{
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString &name = args[i];
        if (!known.contains(name)) {
            *problem = QStringLiteral("unknown option \"%1\"").arg(name);
            return false;
        }
        if (i + 1 >= args.size()) {
            *problem = QStringLiteral("%1 needs a value").arg(name);
            return false;
        }
        values->insert(name, args[i + 1]);
    }
    return true;
}

QString clock(int64_t units)
{
    const int64_t seconds = units / 100;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int build(const QMap<QString, QString> &values)
{
    for (const char *required : {"--code", "--sentences", "--out"})
        if (!values.contains(QLatin1String(required)))
            return usage(QStringLiteral("build needs %1").arg(QLatin1String(required)));
    BuildOptions options{values.value(QStringLiteral("--code")), values.value(QStringLiteral("--sentences")),
                         values.value(QStringLiteral("--out"))};

    // A counter on a terminal; a log or a build system gets the summary only.
    const bool terminal = isatty(fileno(stdout));
    const QString label = QStringLiteral("course %1").arg(options.code);
    Progress progress;
    if (terminal)
        progress = [&](int done, int total) {
            print(stdout, QStringLiteral("\r%1: sentence %2 of %3").arg(label).arg(done).arg(total));
            g_counterOpen = true;
        };
    QElapsedTimer timer;
    timer.start();
    const BuildSummary s = buildCourse(options, progress);
    if (g_counterOpen)
        print(stdout, QStringLiteral("\n"));
    g_counterOpen = false;
    for (const QString &warning : s.warnings)
        print(stderr, QStringLiteral("warning: %1\n").arg(warning));
    print(stdout, QStringLiteral("%1: %2 sentences, %3 of audio (last mark %4), %5 kB in %6 s\n"
                                 "  %7\n  table en%8 of %9\n")
                      .arg(label)
                      .arg(s.sentences)
                      .arg(clock(s.totalUnits))
                      .arg(s.lastMark)
                      .arg(s.audioBytes / 1024)
                      .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1)
                      .arg(QDir::toNativeSeparators(s.audioPath), options.code,
                           QDir::toNativeSeparators(s.databasePath)));
    return 0;
}

int silence(const QMap<QString, QString> &values)
{
    if (!values.contains(QStringLiteral("--out")))
        return usage(QStringLiteral("silence needs --out"));
    bool ok = true;
    const double seconds = values.value(QStringLiteral("--seconds"), QStringLiteral("1")).toDouble(&ok);
    if (!ok)
        return usage(QStringLiteral("--seconds needs a number"));
    const int rate = values.value(QStringLiteral("--rate"), QStringLiteral("22050")).toInt(&ok);
    if (!ok)
        return usage(QStringLiteral("--rate needs a whole number"));
    writeSilence(values.value(QStringLiteral("--out")), seconds, rate);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt Sql loads its SQLite driver as a plugin, which needs an application.
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(QStringLiteral("no command"));
    const QString command = args.takeFirst();
    if (command == u"--help" || command == u"-h" || command == u"help") {
        print(stdout, fullUsage());
        return 0;
    }

    QMap<QString, QString> values;
    QString problem;
    try {
        if (command == u"build") {
            if (!parseOptions(args, {QStringLiteral("--code"), QStringLiteral("--sentences"), QStringLiteral("--out")},
                              &values, &problem))
                return usage(problem);
            return build(values);
        }
        if (command == u"silence") {
            if (!parseOptions(args, {QStringLiteral("--out"), QStringLiteral("--seconds"), QStringLiteral("--rate")},
                              &values, &problem))
                return usage(problem);
            return silence(values);
        }
        if (command == u"check")
            return runCheckCommand(args);
    } catch (const CourseError &error) {
        if (g_counterOpen)
            print(stdout, QStringLiteral("\n"));
        print(stderr, QStringLiteral("orvalen-course: refused, nothing was changed:\n%1\n").arg(error.text));
        return kRefused;
    }
    return usage(QStringLiteral("unknown command \"%1\"").arg(command));
}
