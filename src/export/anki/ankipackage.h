// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers
#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace orvalen::exporting {

// A file carried in the package: `name` as written in [sound:name] (a plain,
// portable file name: no '/', '\\', brackets, quotes, <>:|?* or leading dot),
// `sourcePath` the file copied in.
struct AnkiMedia {
    QString name;
    QString sourcePath;
};

// One sentence: one note of the program's own note type.
struct AnkiNote {
    QString guidSource;             // "<course>/<sentence id>": the stable key the GUID and ids come from
    QString english, chinese, note; // plain text; the writer escapes it for the HTML fields
    QString audio;                  // a media name, or empty
    QString take;                   // a media name of the learner's take, or empty
};

struct AnkiDeck {
    QString name;
    QList<AnkiNote> notes;
    QList<AnkiMedia> media;
};

struct AnkiWriteResult {
    bool ok = false;
    bool cancelled = false;
    QString error; // for the learner; empty when ok
};

// Writes the package under a temporary name beside outPath and renames it
// when whole; nothing is left behind on failure or cancel, and an existing
// file at outPath stays as it was. progress(done, total) is called from the
// calling thread, counting the package's files (total: the media and two
// more), from (0, total) to (total, total); cancel may be set from another.
// Blocking: call it from a worker.
AnkiWriteResult writeAnkiPackage(const AnkiDeck &deck, const QString &outPath,
                                 const std::function<void(int, int)> &progress = {},
                                 const std::atomic_bool *cancel = nullptr);

} // namespace orvalen::exporting
