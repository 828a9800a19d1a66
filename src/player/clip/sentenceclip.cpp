// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/clip/sentenceclip.h"

#include "player/engine/audioplayer.h"
#include "player/engine/timestretcher.h"
#include "player/engine/wavfileoutput.h"
#include "sound/soundfile.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <vector>

namespace orvalen {

namespace {

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Plays the span into `wavPath` exactly as the sentence player would: seek
// first, then play, pausing at the first position past the end.
bool renderWav(const ClipSpan &span, const QString &wavPath, QString *error)
{
    auto output = std::make_unique<WavFileOutput>(wavPath);
    WavFileOutput *wav = output.get();
    AudioPlayer player(std::move(output));
    if (!player.Open(span.audioPath))
        return fail(error, player.errorString());
    if (span.end > player.length())
        return fail(error, QStringLiteral("%1 ends at position %2, before the end of the clip (%3)")
                               .arg(QDir::toNativeSeparators(span.audioPath))
                               .arg(player.length())
                               .arg(span.end));
    if (!player.setSpeed(span.speed))
        return fail(error, player.errorString());
    QEventLoop loop;
    bool reachedEnd = false;
    QObject::connect(&player, &AudioComponent::PositionChanged, &loop, [&](std::int32_t position) {
        if (position > span.end) {
            player.Pause();
            reachedEnd = true;
            loop.quit();
        }
    });
    QObject::connect(&player, &AudioComponent::PlaybackEnded, &loop, &QEventLoop::quit);
    player.setEndLimit(span.end);
    if (!player.Seek(span.start) || !player.Play())
        return fail(error, player.errorString());
    loop.exec();
    // The component closes a file its index shows it cannot play (one too
    // long, found only once the index of a long MP3 was read).
    if (!player.isOpen())
        return fail(error, player.errorString());
    player.Close();
    // Closing writes the header: its failure is the clip's too.
    wav->close();
    const bool failed = wav->hasFailed();
    const QString outputError = wav->errorString();
    if (failed)
        return fail(error, outputError);
    // The end of the file reached before the first position past the end is
    // a whole clip only when the end mark is the file's very end.
    if (!reachedEnd && span.end < player.length())
        return fail(error, QStringLiteral("The playback ended before the end of the clip"));
    return true;
}

bool encodeMp3(const QString &wavPath, const QString &mp3Path, QString *error)
{
    SoundFile in;
    if (!in.openRead(wavPath))
        return fail(error, QStringLiteral("Cannot read the rendered clip back"));
    const int channels = in.format().channels;
    SoundFile out;
    if (!out.openWrite(mp3Path, {in.format().sampleRate, channels, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0}))
        return fail(error,
                    QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(mp3Path), out.errorString()));
    std::vector<std::int16_t> block(std::size_t(8192 * channels));
    for (;;) {
        const std::int64_t got = in.readFrames(block.data(), 8192);
        if (got <= 0)
            break;
        if (!out.writeFrames(block.data(), got))
            return fail(
                error, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(mp3Path), out.errorString()));
    }
    if (!out.close())
        return fail(error,
                    QStringLiteral("Cannot finish %1: %2").arg(QDir::toNativeSeparators(mp3Path), out.errorString()));
    return true;
}

} // namespace

bool renderClip(const ClipSpan &span, const QString &outPath, QString *error)
{
    if (span.start < 0 || span.end < span.start)
        return fail(error, QStringLiteral("The clip runs from %1 to %2: not a span").arg(span.start).arg(span.end));
    if (!TimeStretcher::isValidSpeed(span.speed))
        return fail(error, QStringLiteral("Speed %1 is outside 0.5 to 1.5 in steps of 0.05").arg(span.speed));
    const QFileInfo target(outPath);
    // Rendered beside the target and renamed into place, so a failure never
    // leaves part of a file under the asked name.
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.orvalen-clip-XXXXXX"));
    if (!work.isValid())
        return fail(error, QStringLiteral("Cannot write in %1: %2")
                               .arg(QDir::toNativeSeparators(target.absolutePath()), work.errorString()));
    const QString wavPath = work.filePath(QStringLiteral("clip.wav"));
    if (!renderWav(span, wavPath, error))
        return false;
    QString finished = wavPath;
    if (target.suffix().compare(QStringLiteral("mp3"), Qt::CaseInsensitive) == 0) {
        finished = work.filePath(QStringLiteral("clip.mp3"));
        if (!encodeMp3(wavPath, finished, error))
            return false;
    }
    // rename() replaces an older file in one step.
    std::error_code renameError;
    std::filesystem::rename(QFile::encodeName(finished).toStdString(), QFile::encodeName(outPath).toStdString(),
                            renameError);
    if (renameError)
        return fail(error, QStringLiteral("Cannot write %1: %2")
                               .arg(QDir::toNativeSeparators(outPath), QString::fromStdString(renameError.message())));
    return true;
}

} // namespace orvalen
