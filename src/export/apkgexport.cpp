// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "export/apkgexport.h"

#include "export/anki/ankipackage.h"
#include "export/exportclips.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace orvalen::exporting {

bool writeApkgExport(const ExportSelection &selection, const QString &outPath, bool withTakes,
                     const std::function<void(int, int)> &progress, const std::atomic<bool> *cancel, bool *wasCancelled,
                     QString *error)
{
    *wasCancelled = false;
    // The folder is removed on return. writeAnkiPackage reads the clips inside its own call, so
    // they outlive their use.
    QTemporaryDir clips;
    if (!clips.isValid()) {
        *error = QStringLiteral("no temporary folder for the clips: %1").arg(clips.errorString());
        return false;
    }
    // Rendering is most of the work; the writer's own share follows it.
    const int total = int(selection.sentences.size()) * 2;
    AnkiDeck deck;
    deck.name = selection.title;
    for (int i = 0; i < selection.sentences.size(); ++i) {
        // Cancel is checked before each sentence, so the longest wait is one clip's rendering.
        if (cancel && cancel->load()) {
            *wasCancelled = true;
            *error = QStringLiteral("cancelled");
            return false;
        }
        const ExportSentence &s = selection.sentences[i];
        const QString clipName = mediaBaseName(s) + QStringLiteral(".mp3");
        if (!renderSentenceClip(s, clips.filePath(clipName), error))
            return false;
        AnkiNote note;
        // Course and id make the stable key that the note's GUID and ids are derived from.
        note.guidSource = QStringLiteral("%1/%2").arg(s.key.course).arg(s.key.id);
        note.english = s.english;
        note.chinese = s.chinese;
        note.note = s.note;
        note.audio = clipName;
        deck.media << AnkiMedia{clipName, clips.filePath(clipName)};
        if (withTakes) {
            // Only a sentence that has a preferred take gets a take file; others keep an empty
            // take field.
            if (const auto take = preferredTake(s)) {
                // A take is named by its sentence, so a later export replaces it.
                const QString takeName = mediaBaseName(s) + QStringLiteral("-take.flac");
                if (!writeTakeAsFlac(take->path, clips.filePath(takeName), error))
                    return false;
                note.take = takeName;
                deck.media << AnkiMedia{takeName, clips.filePath(takeName)};
            }
        }
        deck.notes << note;
        if (progress)
            progress(i + 1, total);
    }
    const int rendered = int(selection.sentences.size());
    const AnkiWriteResult result = writeAnkiPackage(
        deck, outPath,
        [&](int done, int of) {
            if (progress && of > 0)
                progress(rendered + int(qint64(done) * rendered / of), total);
        },
        cancel);
    if (!result.ok) {
        *wasCancelled = result.cancelled;
        *error = result.cancelled ? QStringLiteral("cancelled") : result.error;
        return false;
    }
    return true;
}

} // namespace orvalen::exporting
