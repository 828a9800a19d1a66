// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "export/exportclips.h"

#include "learner/takefile.h"
#include "player/clip/sentenceclip.h"
#include "sound/soundfile.h"

namespace orvalen::exporting {

bool renderSentenceClip(const ExportSentence &sentence, const QString &path, QString *error)
{
    // The clip spans the sentence's heard range at speed 1.0.
    const ClipSpan span{sentence.audioPath, sentence.heard.start, sentence.heard.end, 1.0};
    return renderClip(span, path, error);
}

bool writeTakeAsFlac(const QString &takePath, const QString &flacPath, QString *error)
{
    TakeAudio take;
    if (!readTakeFile(takePath, &take, error))
        return false;
    SoundFile out;
    // The FLAC file is 16-bit PCM at the take's own sample rate and channel count.
    if (!out.openWrite(flacPath, {take.sampleRate, take.channels, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0})) {
        *error = QStringLiteral("%1: %2").arg(flacPath, out.errorString());
        return false;
    }
    const bool written = out.writeFrames(take.samples.data(), take.frames());
    // The write error is kept before close, since closing can change errorString.
    const QString writeFailure = out.errorString();
    const bool closed = out.close();
    if (!written || !closed) {
        *error = QStringLiteral("%1: %2").arg(flacPath, written ? out.errorString() : writeFailure);
        return false;
    }
    return true;
}

QString mediaBaseName(const ExportSentence &sentence)
{
    QString course = sentence.key.course;
    // Colons become hyphens because mediaNameProblem refuses ':' in media names. Example: course
    // "a:b" with id 7 gives "orvalen-a-b-7".
    course.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("orvalen-%1-%2").arg(course).arg(sentence.key.id);
}

} // namespace orvalen::exporting
