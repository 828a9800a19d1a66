// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// orvalen-course silence: the program's silent default recording.
#include "cli/command.h"
#include "coursebuild.h"

namespace orvalen::course::cli {

namespace {

// The rates a WAV is commonly played at, and a length the silence is
// written in one piece for.
constexpr int kMinRate = 8000;
// The upper rate takes common high-resolution WAVs. The limits below 8000 and above 192000 are
// refused before anything is written.
constexpr int kMaxRate = 192000;
constexpr int kMaxSeconds = 3600;

// Both --seconds and --rate carry defaults, so parser.value always yields text to check; only
// --out is required.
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
    const QString secondsText = parser.value(QStringLiteral("seconds"));
    const double seconds = secondsText.toDouble(&ok);
    // The negated comparison also turns away a NaN, which no ordinary comparison rejects. "0",
    // "-1", "3601" and "abc" all end in the usage error, while "0.5" passes.
    if (!ok || !(seconds > 0) || seconds > kMaxSeconds)
        return usageError(console, command,
                          QStringLiteral("--seconds must be a number above 0 and at most %1, not \"%2\"")
                              .arg(kMaxSeconds)
                              .arg(secondsText));
    const QString rateText = parser.value(QStringLiteral("rate"));
    const int rate = rateText.toInt(&ok);
    // toInt fails on "22050.5" or "22 kHz", so only whole numbers of Hz from 8000 to 192000 reach
    // the writer.
    if (!ok || rate < kMinRate || rate > kMaxRate)
        return usageError(console, command,
                          QStringLiteral("--rate must be a whole number of Hz from %1 to %2, not \"%3\"")
                              .arg(kMinRate)
                              .arg(kMaxRate)
                              .arg(rateText));
    // Reached only with a valid path, length and rate.
    writeSilence(out, seconds, rate);
    return kDone;
}

} // namespace

Command silenceCommand()
{
    return {"silence", "Write a silent WAV (the default recording).", define, run};
}

} // namespace orvalen::course::cli
