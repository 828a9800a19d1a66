// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/sqlitewriter.h"
#include "import/librarystore.h"
#include "practice/practicematerial.h"

#include <QVector>

#include <functional>

namespace orvalen {

class LearnerDb;

// The learner's imported courses as the practice window's materials: each
// course one material under its key "import:<id>", its sentences with their
// own start and end, its notebook marks kept in the learner database.
class PracticeLibrary {
public:
    // `audioFolder`: where imports that copy their audio put it.
    PracticeLibrary(LearnerDb &learner, QString audioFolder);

    QVector<PracticeMaterial> materials();
    // The keys of the courses there are now: a cheap look for courses added
    // by another program (the course tool's import) while the window runs.
    QStringList courseKeys();
    std::optional<import::LibraryCourse> course(std::int64_t id);
    std::vector<import::LibrarySentence> sentences(std::int64_t id) { return read().sentences(id); }
    // Told on `context`'s thread once written, with an empty error, or not.
    using Written = std::function<void(const QString &error)>;
    // The editor's result, written by the learner database's writer.
    void replaceSentences(std::int64_t id, const std::vector<import::LibrarySentence> &sentences, QObject *context,
                          Written written);
    // The courses' audio files worth reading ahead (an MP3's packet index,
    // see AudioPlayer::prefetch): the long ones, at most `most` of them, the
    // latest courses first.
    QStringList longAudioFiles(int most);
    // Whether the sentence is one of the library's (its course key says so).
    static bool holds(const PracticeSentence &sentence);
    // Queued for the writer, which tells a mark it could not write (an
    // imported sentence's mark is kept in the learner database); false when
    // it could not be written at once (a read-only database).
    bool setMarked(const PracticeSentence &sentence, bool marked);
    // Adds the course on the writer, so that its transaction never holds the
    // window's thread (the audio was copied by the import's worker before):
    // `added` gets the new course's key, or an empty key and the error.
    using Added = std::function<void(const QString &key, const QString &error)>;
    void add(const import::NewCourse &course, QObject *context, Added added);
    QString audioFolder() const { return m_store.audioFolder(); }

private:
    // The store on the window's connection, once the writes queued before
    // have landed.
    import::LibraryStore &read();

    import::LibraryStore m_store;
    SqliteWriter *m_writer;
};

} // namespace orvalen
