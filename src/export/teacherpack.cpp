// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "export/teacherpack.h"

#include "app/optionallibrary.h"
#include "export/exportclips.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <zip.h>

namespace orvalen::exporting {

namespace {

// Qt's toHtmlEscaped escapes the double quote as well as &, < and >, so one helper serves both
// element text and the src attribute values in audioTag.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Names in the page are our own ("clips/0001-model.mp3"), but a link is a
// link: escape them as attribute values too.
QString audioTag(const QString &file)
{
    return QStringLiteral("<audio controls preload=\"none\" src=\"%1\"></audio>").arg(escaped(file));
}

// Turns a 0-based index into a 1-based name of at least four digits (i = 6 gives "0007"), so the
// clip and take files of up to 9999 sentences sort by name in sentence order.
QString numbered(int i)
{
    return QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

} // namespace

// Each sentence gets one table row holding its number, its English over its Chinese, the model
// clip, and a cell of takes. clip(i) and takes(i) are called once per row with the same index i
// used for selection.sentences.
QByteArray teacherPage(const ExportSelection &selection, const QDate &date, const std::function<QString(int)> &clip,
                       const std::function<QStringList(int)> &takes)
{
    QString rows;
    for (int i = 0; i < selection.sentences.size(); ++i) {
        const ExportSentence &s = selection.sentences[i];
        QString takeCells;
        const QStringList files = takes(i);
        for (const QString &file : files)
            takeCells += QStringLiteral("<div>%1</div>").arg(audioTag(file));
        // A sentence with no takes shows the grey "no recording" note in place of an empty cell.
        if (files.isEmpty())
            takeCells = QStringLiteral("<span class=\"none\">（没有录音）</span>");
        // The multi-argument arg() fills %2 to %5 in one pass, so a "%3" typed in a sentence's
        // text is not replaced by a later argument.
        rows += QStringLiteral("<tr><td class=\"n\">%1.</td><td><div class=\"en\">%2</div><div class=\"zh\">%3</div>"
                               "</td><td>%4</td><td>%5</td></tr>\n")
                    .arg(s.number)
                    .arg(escaped(s.english), escaped(s.chinese), audioTag(clip(i)), takeCells);
    }
    // %1 (the escaped title) appears twice, in <title> and <h1>. The one-pass arg() keeps any "%1"
    // inside the rows as text.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<title>%1 · %2</title>\n<style>\nbody{font-family:sans-serif;margin:2em}\n"
                          "table{border-collapse:collapse}\ntd,th{border-bottom:1px solid #ddd;padding:.5em;"
                          "vertical-align:top;text-align:left}\n.n{color:#888}\n.zh{color:#444}\n.none{color:#999}\n"
                          "</style>\n</head>\n<body>\n<h1>%1</h1>\n<p>%2</p>\n<table>\n"
                          "<tr><th></th><th>句子 Sentence</th><th>原声 Model</th><th>学生录音 Takes</th></tr>\n"
                          "%3</table>\n</body>\n</html>\n")
        .arg(escaped(selection.title), date.toString(Qt::ISODate), rows)
        .toUtf8();
}

// Runs in this order: make clips/ and takes/ (mkpath also makes the folder itself if missing),
// then handle each sentence's MP3 clip and FLAC takes, and finally write index.html. Progress
// counts sentences out of total + 1, the extra step being the page. With 3 sentences it reports
// 1/4, 2/4 and 3/4, then 4/4 once the page is written.
bool fillTeacherFolder(const ExportSelection &selection, const QDate &date, const QString &folder,
                       const std::function<void(int, int)> &progress, const std::atomic<bool> *cancel, QString *error)
{
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("clips")) || !dir.mkpath(QStringLiteral("takes"))) {
        *error = QStringLiteral("%1: cannot make the folders inside").arg(folder);
        return false;
    }
    QStringList clips;
    QList<QStringList> takes;
    const int total = int(selection.sentences.size());
    for (int i = 0; i < total; ++i) {
        // A null cancel pointer means the export cannot be cancelled. The flag is checked once
        // before each sentence, not while a clip is rendering.
        if (cancel && cancel->load()) {
            *error = QStringLiteral("cancelled");
            return false;
        }
        const ExportSentence &s = selection.sentences[i];
        const QString clip = QStringLiteral("clips/%1-model.mp3").arg(numbered(i));
        // On failure the message comes from the helper through the same error pointer, and the
        // function returns at once.
        if (!renderSentenceClip(s, dir.filePath(clip), error))
            return false;
        QStringList files;
        for (int k = 0; k < s.takes.size(); ++k) {
            // For example, the second sentence's first take becomes "takes/0002-take1.flac". Takes
            // are numbered from 1 in their stored order.
            const QString take = QStringLiteral("takes/%1-take%2.flac").arg(numbered(i)).arg(k + 1);
            if (!writeTakeAsFlac(s.takes[k].path, dir.filePath(take), error))
                return false;
            files << take;
        }
        // clips and takes grow together, one entry per finished sentence, so index i matches
        // selection.sentences[i] when the page is built.
        clips << clip;
        takes << files;
        if (progress)
            progress(i + 1, total + 1);
    }
    QFile page(dir.filePath(QStringLiteral("index.html")));
    // The lambdas capture clips and takes by reference. This works because teacherPage calls them
    // synchronously, before this function returns.
    const QByteArray html = teacherPage(
        selection, date, [&](int i) { return clips[i]; }, [&](int i) { return takes[i]; });
    // A short write or a failed flush counts as failure too, so a page cut off by a full disk is
    // not reported as success.
    if (!page.open(QIODevice::WriteOnly) || page.write(html) != html.size() || !page.flush()) {
        *error = QStringLiteral("%1: %2").arg(page.fileName(), page.errorString());
        return false;
    }
    page.close();
    if (progress)
        progress(total + 1, total + 1);
    return true;
}

namespace {

// libzip calls this while zip_close writes the archive, and a nonzero return stops it. A null
// state pointer never cancels.
int cancelled(zip_t *, void *state)
{
    const auto *cancel = static_cast<const std::atomic<bool> *>(state);
    return cancel && cancel->load() ? 1 : 0;
}

} // namespace

// Nothing is written until zip_close. Every file found is first added as a source that reads from
// disk, and zip_close then copies and compresses them all into zipPath.
bool zipFolder(const QString &folder, const QString &zipPath, const std::atomic<bool> *cancel, QString *error)
{
    if (const QString missing = missingLibrary(OptionalLibrary::Zip); !missing.isEmpty()) {
        *error = QStringLiteral("%1: %2").arg(zipPath, missing);
        return false;
    }
    int code = 0;
    // ZIP_EXCL makes opening fail if zipPath already exists, so an existing file is never
    // overwritten or added to.
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        // zip_open reports only an integer code, which is turned into libzip's text through a
        // temporary zip_error_t.
        zip_error_t why;
        zip_error_init_with_code(&why, code);
        *error = QStringLiteral("%1: %2").arg(zipPath, QString::fromLocal8Bit(zip_error_strerror(&why)));
        zip_error_fini(&why);
        return false;
    }
    // The callback's state is a void pointer, hence the const_cast. cancelled() only reads through
    // it.
    zip_register_cancel_callback_with_state(archive, cancelled, nullptr, const_cast<std::atomic<bool> *>(cancel));
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    // Sorting fixes the entries' order in the archive, so index.html, clips/… and takes/… come out
    // the same way on every run.
    files.sort();
    // zip_discard closes the archive without writing it, so a failed export leaves no partial zip
    // file behind.
    const auto failed = [&](zip_error_t *why) {
        *error = QStringLiteral("%1: %2").arg(zipPath, QString::fromLocal8Bit(zip_error_strerror(why)));
        zip_discard(archive);
        return false;
    };
    for (const QString &name : files) {
        // Start 0 and length -1 take the whole file. The file is read only when zip_close runs.
        zip_source_t *source = zip_source_file(archive, QFile::encodeName(base.filePath(name)).constData(), 0, -1);
        if (!source)
            return failed(zip_get_error(archive));
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // When zip_file_add fails, the source still belongs to the caller and must be freed here.
        if (index < 0) {
            zip_source_free(source);
            return failed(zip_get_error(archive));
        }
        // Only the page is compressed. The MP3 and FLAC files are already compressed, so they are
        // stored as they are.
        if (!name.endsWith(QStringLiteral(".html")))
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // A failed zip_close leaves the archive open, so both branches still call zip_discard. A
    // cancel is reported as "cancelled" rather than as libzip's error.
    if (zip_close(archive) != 0) {
        if (cancel && cancel->load())
            *error = QStringLiteral("cancelled");
        else
            return failed(zip_get_error(archive));
        zip_discard(archive);
        return false;
    }
    return true;
}

} // namespace orvalen::exporting
