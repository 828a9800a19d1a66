// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "export/exportrun.h"

#include "export/apkgexport.h"
#include "export/exportoutput.h"
#include "export/subtitles.h"
#include "export/teacherpack.h"
#include "export/transcript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace orvalen::exporting {

namespace {

ExportOutcome refused(const QString &english, const QString &chinese)
{
    // A refusal is neither ok nor cancelled; only the problem text is set.
    return {false, false, {english, chinese}};
}

ExportOutcome cancelledOutcome()
{
    // The cancelled flag lets the caller tell a cancel apart from a failure, even though both
    // leave nothing written.
    return {false,
            true,
            {QStringLiteral("the export was cancelled; nothing was written"),
             QStringLiteral("已取消导出，没有写入任何文件。")}};
}

ExportOutcome failed(const QString &why)
{
    // The reason, often a system or Qt error text, goes unchanged into both languages.
    return refused(QStringLiteral("the export failed, nothing was written: %1").arg(why),
                   QStringLiteral("导出失败，没有留下文件：%1").arg(why));
}

bool isCancelled(const std::atomic<bool> *cancel)
{
    // A null flag means the export cannot be cancelled.
    return cancel && cancel->load();
}

// Writes bytes to the pending file and renames it into place.
ExportOutcome writeWhole(const QString &out, const std::function<bool(QIODevice *, QString *)> &write,
                         const std::atomic<bool> *cancel)
{
    // The pending output is made first, so every early return below destroys it and removes
    // whatever was written.
    PendingOutput pending(out);
    QString why;
    {
        QFile file(pending.path());
        // NewOnly makes the open fail if the pending path already exists, so an export never
        // writes into a file it did not create.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return failed(QStringLiteral("%1: %2").arg(out, file.errorString()));
        // When the writer stops after a cancel, the outcome is a cancel rather than a failure.
        if (!write(&file, &why))
            return isCancelled(cancel) ? cancelledOutcome() : failed(why);
        // Buffered writes can fail only when flushed or closed, so the file's error is checked
        // after each step.
        if (!file.flush() || file.error() != QFileDevice::NoError)
            return failed(QStringLiteral("%1: %2").arg(out, file.errorString()));
        file.close();
        if (file.error() != QFileDevice::NoError)
            return failed(QStringLiteral("%1: %2").arg(out, file.errorString()));
    }
    // This is the last cancel check before the rename; once commit() succeeds, the export counts
    // as done.
    if (isCancelled(cancel))
        return cancelledOutcome();
    if (!pending.commit(&why))
        return failed(QStringLiteral("%1: %2").arg(out, why));
    return {true, false, {}};
}

bool writeBytes(QIODevice *device, const QByteArray &bytes, QString *why)
{
    // A short write counts as a failure, with the device's error as the reason.
    if (device->write(bytes) != bytes.size()) {
        *why = device->errorString();
        return false;
    }
    return true;
}

ExportOutcome writeTakes(const ExportRequest &request, const ExportProgress &progress, const std::atomic<bool> *cancel)
{
    // The suffix is compared case-insensitively, matching refusalOfOutput(), which accepted "ZIP"
    // as well.
    const bool zip = QFileInfo(request.out).suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0;
    PendingOutput pending(request.out);
    QString why;
    if (!zip) {
        // mkdir() is not recursive; refusalOfOutput() has already checked that the parent folder
        // exists.
        if (!QDir().mkdir(pending.path()))
            return failed(QStringLiteral("%1: cannot make the folder").arg(request.out));
        if (!fillTeacherFolder(request.selection, request.date, pending.path(), progress, cancel, &why))
            return isCancelled(cancel) ? cancelledOutcome() : failed(why);
    } else {
        // The files are gathered in a folder of their own beside the
        // archive's, so a full disk shows where the archive goes.
        const QTemporaryDir staging(
            QFileInfo(request.out).absoluteDir().filePath(QStringLiteral(".orvalen-takes-XXXXXX")));
        if (!staging.isValid())
            return failed(QStringLiteral("%1: %2").arg(request.out, staging.errorString()));
        if (!fillTeacherFolder(request.selection, request.date, staging.path(), progress, cancel, &why))
            return isCancelled(cancel) ? cancelledOutcome() : failed(why);
        if (!zipFolder(staging.path(), pending.path(), cancel, &why))
            return isCancelled(cancel) ? cancelledOutcome() : failed(why);
    }
    if (isCancelled(cancel))
        return cancelledOutcome();
    if (!pending.commit(&why))
        return failed(QStringLiteral("%1: %2").arg(request.out, why));
    return {true, false, {}};
}

} // namespace

ExportOutcome runExport(const ExportRequest &request, const ExportProgress &progress, const std::atomic<bool> *cancel)
{
    // runExport checks in order: an empty selection, the output path, one recording for subtitles,
    // and a cancel. Only then does it dispatch on the format.
    if (request.selection.sentences.isEmpty())
        return refused(QStringLiteral("the selection holds no sentences; nothing was written"),
                       QStringLiteral("选中的范围里没有句子，没有导出任何内容。"));
    if (const auto problem = refusalOfOutput(request.out, request.format))
        return {false, false, *problem};
    const bool subtitles = request.format == ExportFormat::Srt || request.format == ExportFormat::Lrc;
    // Subtitle times are marks into one audio file, so sentences from several files would give
    // times with no single recording to match.
    if (subtitles && !request.selection.isOneRecording())
        return refused(QStringLiteral("subtitles are made of one course's audio, and these sentences come from "
                                      "several"),
                       QStringLiteral("字幕只能导出同一个课程的句子，这些句子来自不同的课程。"));
    if (isCancelled(cancel))
        return cancelledOutcome();
    // An invalid date means today.
    const QDate date = request.date.isValid() ? request.date : QDate::currentDate();
    switch (request.format) {
    case ExportFormat::Srt:
    case ExportFormat::Lrc:
    case ExportFormat::Html: {
        // SRT, LRC and HTML are built whole in memory before any file is opened. Their progress is
        // reported once, as 1 of 1, and only on success.
        const QByteArray bytes = request.format == ExportFormat::Srt   ? srtOf(request.selection)
                                 : request.format == ExportFormat::Lrc ? lrcOf(request.selection)
                                                                       : transcriptHtml(request.selection, date);
        const ExportOutcome outcome = writeWhole(
            request.out, [&](QIODevice *d, QString *why) { return writeBytes(d, bytes, why); }, cancel);
        if (outcome.ok && progress)
            progress(1, 1);
        return outcome;
    }
    case ExportFormat::Pdf:
        return writeWhole(
            request.out,
            [&](QIODevice *d, QString *why) {
                // The PDF writer streams into the pending file and reports its own progress and
                // cancel.
                return writeTranscriptPdf(request.selection, date, d, progress, cancel, why);
            },
            cancel);
    case ExportFormat::Takes:
        // The request is rebuilt so the resolved date, not a possibly invalid one, reaches the
        // teacher folder.
        return writeTakes({request.selection, request.format, request.out, request.withTakes, date}, progress, cancel);
    case ExportFormat::Apkg: {
        bool wasCancelled = false;
        QString why;
        // The package writer handles its own output file. Either its own cancel flag or the shared
        // flag turns a false return into a cancel.
        if (!writeApkgExport(request.selection, request.out, request.withTakes, progress, cancel, &wasCancelled, &why))
            return wasCancelled || isCancelled(cancel) ? cancelledOutcome() : failed(why);
        return {true, false, {}};
    }
    }
    // This line is reached only for a value outside the enumerators.
    return failed(QStringLiteral("unknown format"));
}

} // namespace orvalen::exporting
