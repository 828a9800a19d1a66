// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "export/exportclips.h"

#include "learner/takefile.h"
#include "player/clip/sentenceclip.h"

#include <QFile>

#include <sndfile.h>

namespace orvalen::exporting {

bool renderSentenceClip(const ExportSentence &sentence, const QString &path, QString *error)
{
    const ClipSpan span{sentence.audioPath, sentence.heard.start, sentence.heard.end, 1.0};
    return renderClip(span, path, error);
}

bool writeTakeAsFlac(const QString &takePath, const QString &flacPath, QString *error)
{
    TakeAudio take;
    if (!readTakeFile(takePath, &take, error))
        return false;
    SF_INFO info{};
    info.samplerate = take.sampleRate;
    info.channels = take.channels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE *out = sf_open(QFile::encodeName(flacPath).constData(), SFM_WRITE, &info);
    if (!out) {
        *error = QStringLiteral("%1: %2").arg(flacPath, QString::fromLocal8Bit(sf_strerror(nullptr)));
        return false;
    }
    const sf_count_t written = sf_writef_short(out, take.samples.data(), take.frames());
    const QString why = QString::fromLocal8Bit(sf_strerror(out));
    if (sf_close(out) != 0 || written != take.frames()) {
        *error = QStringLiteral("%1: %2").arg(flacPath, why);
        return false;
    }
    return true;
}

QString mediaBaseName(const ExportSentence &sentence)
{
    QString course = sentence.key.course;
    course.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("orvalen-%1-%2").arg(course).arg(sentence.key.id);
}

} // namespace orvalen::exporting
