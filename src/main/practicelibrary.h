// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "import/librarystore.h"
#include "practice/practicematerial.h"

#include <QVector>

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
    std::vector<import::LibrarySentence> sentences(std::int64_t id) { return m_store.sentences(id); }
    bool replaceSentences(std::int64_t id, const std::vector<import::LibrarySentence> &sentences)
    {
        return m_store.replaceSentences(id, sentences);
    }
    // The courses' audio files worth reading ahead (an MP3's packet index,
    // see AudioPlayer::prefetch): the long ones, at most `most` of them, the
    // latest courses first.
    QStringList longAudioFiles(int most);
    // Whether the sentence is one of the library's (its course key says so).
    static bool holds(const PracticeSentence &sentence);
    bool setMarked(const PracticeSentence &sentence, bool marked);
    // The new course's key, or empty with error() set.
    QString add(const import::NewCourse &course);
    QString error() const { return m_store.error(); }
    QString audioFolder() const { return m_store.audioFolder(); }

private:
    import::LibraryStore m_store;
};

} // namespace orvalen
