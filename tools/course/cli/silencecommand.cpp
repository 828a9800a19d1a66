// orvalen-course silence: the program's silent default recording.
#include "cli/command.h"
#include "coursebuild.h"

namespace orvalen::course::cli {

namespace {

void define(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Writes a short silent 16-bit mono WAV."));
    parser.addOptions({
        {QStringLiteral("out"), QStringLiteral("The file to write."), QStringLiteral("FILE.wav")},
        {QStringLiteral("seconds"), QStringLiteral("Its length (1 unless given)."), QStringLiteral("SECONDS"),
         QStringLiteral("1")},
        {QStringLiteral("rate"), QStringLiteral("Its sample rate (22050 unless given)."), QStringLiteral("HZ"),
         QStringLiteral("22050")},
    });
}

int run(const QCommandLineParser &parser, Console &console)
{
    const QString command = QStringLiteral("silence");
    QString missing;
    const QString out = requiredValue(parser, QStringLiteral("out"), &missing);
    if (!missing.isEmpty())
        return usageError(console, command, missing);
    bool ok = true;
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble(&ok);
    if (!ok || seconds <= 0)
        return usageError(console, command, QStringLiteral("--seconds needs a number above 0"));
    const int rate = parser.value(QStringLiteral("rate")).toInt(&ok);
    if (!ok || rate <= 0)
        return usageError(console, command, QStringLiteral("--rate needs a whole number above 0"));
    writeSilence(out, seconds, rate);
    return kDone;
}

} // namespace

Command silenceCommand()
{
    return {"silence", "Write a silent WAV (the default recording).", define, run};
}

} // namespace orvalen::course::cli
