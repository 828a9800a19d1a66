// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "main/practicelibrary.h"

#include "learner/learnerdb.h"
#include "player/engine/audiodecoder.h"

#include <QFileInfo>

#include <algorithm>

namespace orvalen {

using import::LibraryStore;

PracticeLibrary::PracticeLibrary(LearnerDb &learner, QString audioFolder)
    : m_store(learner.database(), std::move(audioFolder))
{}

QVector<PracticeMaterial> PracticeLibrary::materials()
{
    QVector<PracticeMaterial> out;
    for (const import::LibraryCourse &course : m_store.courses()) {
        PracticeMaterial material{LibraryStore::courseKey(course.id), course.name, {}};
        for (const import::LibrarySentence &s : m_store.sentences(course.id)) {
            // A sentence of the text the import found no audio for has
            // nothing to play until the boundary editor gives it some.
            if (s.end <= s.start)
                continue;
            material.sentences.push_back(PracticeSentence{material.key,
                                                          s.row,
                                                          course.audioPath,
                                                          std::int32_t(s.start),
                                                          std::int32_t(s.end),
                                                          s.english,
                                                          s.chinese,
                                                          s.marked,
                                                          {},
                                                          s.id,
                                                          std::int32_t(s.speechStart),
                                                          std::int32_t(s.speechEnd)});
        }
        out.push_back(std::move(material));
    }
    return out;
}

QStringList PracticeLibrary::courseKeys()
{
    QStringList keys;
    for (const import::LibraryCourse &course : m_store.courses())
        keys << LibraryStore::courseKey(course.id);
    return keys;
}

std::optional<import::LibraryCourse> PracticeLibrary::course(std::int64_t id)
{
    for (import::LibraryCourse &course : m_store.courses())
        if (course.id == id)
            return std::move(course);
    return std::nullopt;
}

QStringList PracticeLibrary::longAudioFiles(int most)
{
    std::vector<import::LibraryCourse> courses = m_store.courses();
    std::reverse(courses.begin(), courses.end()); // the latest import first
    QStringList files;
    for (const import::LibraryCourse &course : courses) {
        if (files.size() >= most)
            break;
        // A short file's index is read at Open in a few milliseconds.
        if (!files.contains(course.audioPath) && QFileInfo(course.audioPath).size() > AudioDecoder::kInlineScanBytes)
            files << course.audioPath;
    }
    return files;
}

bool PracticeLibrary::holds(const PracticeSentence &sentence)
{
    return LibraryStore::courseIdOfKey(sentence.course).has_value();
}

bool PracticeLibrary::setMarked(const PracticeSentence &sentence, bool marked)
{
    const auto id = LibraryStore::courseIdOfKey(sentence.course);
    return id && m_store.setMarked(*id, sentence.row, marked);
}

QString PracticeLibrary::add(const import::NewCourse &course)
{
    const auto id = m_store.addCourse(course);
    return id ? LibraryStore::courseKey(*id) : QString();
}

} // namespace orvalen
