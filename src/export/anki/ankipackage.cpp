// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers
#include "export/anki/ankipackage.h"

#include "app/optionallibrary.h"
#include "export/anki/ankicollection.h"
#include "export/anki/ankinotetype.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <zip.h>

#include <memory>

namespace orvalen::exporting {

namespace {

// A media name becomes a file name in the learner's media folder, on a phone
// or a Windows computer too, and sits inside [sound:…]: nothing that leaves
// the folder, hides the file, ends the tag early or that a file system
// refuses.
QString mediaNameProblem(const QString &name)
{
    // Checks run in order and the first problem found is the message.
    if (name.isEmpty())
        return QStringLiteral("a media file has no name");
    // Both separators are refused, so the name cannot reach into a folder on any system the
    // package may be opened on.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("the media name \"%1\" holds a slash; it must be a plain file name").arg(name);
    // A leading dot would hide the file on Unix-like systems. This also catches "." and "..".
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("the media name \"%1\" begins with a dot; it must be a plain file name").arg(name);
    // Square brackets would end the [sound:…] tag early. The remaining characters are ones Windows
    // file names refuse.
    static const QString refused = QStringLiteral("[]<>:\"|?*");
    for (const QChar c : name) {
        if (refused.contains(c) || c.category() == QChar::Other_Control)
            return QStringLiteral("the media name \"%1\" holds %2, which a file name or the sound tag cannot")
                .arg(name, c.category() == QChar::Other_Control ? QStringLiteral("a control character")
                                                                : QStringLiteral("'%1'").arg(c));
    }
    return {};
}

QString deckProblem(const AnkiDeck &deck)
{
    if (deck.name.trimmed().isEmpty())
        return QStringLiteral("the deck has no name");
    if (deck.notes.isEmpty())
        return QStringLiteral("the deck \"%1\" has no sentences to export").arg(deck.name);

    // A name is added only after it passes, so the note loop below checks clips against validated,
    // unique names.
    QSet<QString> media;
    for (const AnkiMedia &m : deck.media) {
        if (const QString problem = mediaNameProblem(m.name); !problem.isEmpty())
            return problem;
        if (media.contains(m.name))
            return QStringLiteral("the media name \"%1\" is given twice").arg(m.name);
        const QFileInfo source(m.sourcePath);
        // The source is checked now because its bytes are read only when the archive is closed,
        // long after this point.
        if (!source.isFile() || !source.isReadable())
            return QStringLiteral("cannot read the media file %1").arg(QDir::toNativeSeparators(m.sourcePath));
        media.insert(m.name);
    }

    QSet<QString> keys;
    for (const AnkiNote &n : deck.notes) {
        // Every note's GUID and ids are derived from this key, so an empty or repeated key would
        // make notes collide.
        if (n.guidSource.isEmpty())
            return QStringLiteral("the sentence \"%1\" has no key").arg(n.english);
        if (keys.contains(n.guidSource))
            return QStringLiteral("two sentences share the key \"%1\"").arg(n.guidSource);
        keys.insert(n.guidSource);
        // Both the clip and the take must be among the carried media, or the card would play a
        // missing file.
        for (const QString &name : {n.audio, n.take}) {
            if (!name.isEmpty() && !media.contains(name))
                return QStringLiteral("the sentence \"%1\" plays \"%2\", which the deck does not carry")
                    .arg(n.guidSource, name);
        }
        if (anki::cardTemplates(n).isEmpty())
            return QStringLiteral("the sentence \"%1\" has neither a clip nor Chinese to ask with").arg(n.guidSource);
    }
    return {};
}

QString outputProblem(const QString &outPath)
{
    const QFileInfo out(outPath);
    // A path ending in a separator has an empty file name.
    if (out.fileName().isEmpty())
        return QStringLiteral("no file name to write the package to");
    if (out.isDir())
        return QStringLiteral("%1 is a folder").arg(QDir::toNativeSeparators(outPath));
    // Only the parent folder must exist. An existing file at outPath is allowed and is replaced
    // when the package is written.
    const QFileInfo folder(out.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder.filePath()));
    return {};
}

// Passed as the user data of both libzip callbacks. lastDone begins at -1 so the first report
// always goes through.
struct ZipState {
    const std::function<void(int, int)> *progress;
    const std::atomic_bool *cancel;
    int total;
    int lastDone = -1;
};

void reportProgress(zip_t *, double fraction, void *data)
{
    auto *state = static_cast<ZipState *>(data);
    // Turns libzip's fraction into a file count. Example: 0.5 with total 5 gives 2. The clamp
    // keeps a fraction slightly outside [0, 1] in range.
    const int done = std::clamp(int(fraction * state->total), 0, state->total);
    // The callback fires far more often than the count changes. Reporting only on change keeps
    // progress calls to at most total + 1.
    if (done != state->lastDone && *state->progress) {
        state->lastDone = done;
        (*state->progress)(done, state->total);
    }
}

int checkCancel(zip_t *, void *data)
{
    const auto *state = static_cast<ZipState *>(data);
    // A nonzero return asks libzip to stop the close, which then fails with ZIP_ER_CANCELLED.
    return state->cancel && state->cancel->load() ? 1 : 0;
}

struct ZipDiscard {
    // zip_discard drops the archive without writing it, so every early return after zip_open
    // leaves no package behind.
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

QString zipError(zip_t *zip)
{
    return QString::fromLocal8Bit(zip_strerror(zip));
}

// Adds a file to the archive; its bytes are read when the archive is closed.
bool addFile(zip_t *zip, const QString &entry, const QString &path, bool compress, QString &error)
{
    zip_source_t *source = zip_source_file(zip, QFile::encodeName(path).constData(), 0, -1);
    if (!source) {
        error = zipError(zip);
        return false;
    }
    const zip_int64_t index = zip_file_add(zip, entry.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // When zip_file_add fails the source still belongs to the caller and is freed here. After
        // success the archive owns it.
        zip_source_free(source);
        error = zipError(zip);
        return false;
    }
    // Clips are compressed already: storing them saves the time and loses nothing.
    if (zip_set_file_compression(zip, zip_uint64_t(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) < 0) {
        error = zipError(zip);
        return false;
    }
    return true;
}

AnkiWriteResult failed(const QString &error)
{
    // A plain failure: not ok and not cancelled.
    return {false, false, error};
}

} // namespace

AnkiWriteResult writeAnkiPackage(const AnkiDeck &deck, const QString &outPath,
                                 const std::function<void(int, int)> &progress, const std::atomic_bool *cancel)
{
    // The deck and the output path are checked before any temporary files or archive exist.
    if (const QString problem = deckProblem(deck); !problem.isEmpty())
        return failed(problem);
    if (const QString problem = outputProblem(outPath); !problem.isEmpty())
        return failed(QStringLiteral("cannot write the package: %1").arg(problem));
    // cancel may be null, meaning the export cannot be cancelled.
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    const AnkiWriteResult cancelledResult{false, true, QStringLiteral("the export was cancelled")};
    if (cancelled())
        return cancelledResult;
    // libzip may be absent at run time, so its presence is checked before any zip call.
    if (const QString missing = missingLibrary(OptionalLibrary::Zip); !missing.isEmpty())
        return failed(QStringLiteral("cannot write the package: %1").arg(missing));

    // The collection is built apart and only copied into the package, so the
    // package itself appears in one rename.
    QTemporaryDir work;
    if (!work.isValid())
        return failed(QStringLiteral("cannot make a temporary folder: %1").arg(work.errorString()));
    const QString collectionPath = work.filePath(QStringLiteral("collection.anki2"));
    // writeCollection needs a path that does not exist yet. A fresh temporary folder guarantees
    // that.
    if (QString error; !anki::writeCollection(deck, collectionPath, QDateTime::currentDateTime(), &error))
        return failed(QStringLiteral("cannot write the cards: %1").arg(error));

    QJsonObject mediaMap;
    // Maps each archive entry name ("0", "1", …) to its media name. The same index order adds the
    // files at the loop further down.
    for (int i = 0; i < deck.media.size(); ++i)
        mediaMap.insert(QString::number(i), deck.media[i].name);
    const QString mediaMapPath = work.filePath(QStringLiteral("media"));
    {
        QFile file(mediaMapPath);
        // Flushed before zip_close reads it. The block closes the file before the archive is
        // written.
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(mediaMap).toJson(QJsonDocument::Compact)) < 0
            || !file.flush())
            return failed(QStringLiteral("cannot write the media list: %1").arg(file.errorString()));
    }
    if (cancelled())
        return cancelledResult;

    // libzip writes the archive under a temporary name beside outPath and
    // renames it only once it is whole, and removes it on failure or cancel.
    int zipErrorCode = 0;
    // ZIP_TRUNCATE starts an empty archive even when outPath already holds one.
    ZipHandle zip(zip_open(QFile::encodeName(outPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zipErrorCode));
    if (!zip) {
        // zip_open reports only an error code, so a zip_error_t is built from it to get readable
        // text.
        zip_error_t error;
        zip_error_init_with_code(&error, zipErrorCode);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        return failed(QStringLiteral("cannot write the package %1: %2").arg(QDir::toNativeSeparators(outPath), text));
    }

    QString error;
    // The collection and the media list are compressed, but clips are stored. Each addFile only
    // queues a source; nothing is read yet.
    bool added = addFile(zip.get(), QStringLiteral("collection.anki2"), collectionPath, true, error)
                 && addFile(zip.get(), QStringLiteral("media"), mediaMapPath, true, error);
    for (int i = 0; added && i < deck.media.size(); ++i)
        added = addFile(zip.get(), QString::number(i), deck.media[i].sourcePath, false, error);
    // Returning here lets ZipHandle discard the unwritten archive.
    if (!added)
        return failed(QStringLiteral("cannot write the package %1: %2").arg(QDir::toNativeSeparators(outPath), error));

    // The two extra files are the collection and the media list. Example: three clips give a total
    // of 5.
    ZipState state{&progress, cancel, int(deck.media.size()) + 2};
    if (progress) {
        progress(0, state.total);
        // Setting lastDone to 0 stops reportProgress from sending (0, total) a second time.
        state.lastDone = 0;
    }
    // The 0.001 step lets callbacks arrive often; reportProgress reduces them to whole-file steps.
    zip_register_progress_callback_with_state(zip.get(), 0.001, reportProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(zip.get(), checkCancel, nullptr, &state);
    if (zip_close(zip.get()) < 0) {
        // The error code is read while the handle is still open, to tell a cancel from a real
        // failure. On either path the handle stays open and is discarded on return.
        const bool wasCancelled = zip_error_code_zip(zip_get_error(zip.get())) == ZIP_ER_CANCELLED;
        const QString text = zipError(zip.get());
        if (wasCancelled)
            return cancelledResult;
        return failed(QStringLiteral("cannot write the package %1: %2").arg(QDir::toNativeSeparators(outPath), text));
    }
    (void)zip.release();
    // Guarantees a final (total, total) even when the callback's last fraction rounded down.
    if (progress && state.lastDone != state.total)
        progress(state.total, state.total);
    return {true, false, {}};
}

} // namespace orvalen::exporting
