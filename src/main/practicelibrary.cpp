// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "main/practicelibrary.h"

#include "import/importedmaterials.h"
#include "learner/learnerdb.h"
#include "player/engine/audiodecoder.h"

#include <QFileInfo>

#include <algorithm>

namespace orvalen {

using import::LibraryStore;

// The store reads through the learner database's own connection. m_writer may be null, and then
// every write below goes straight to m_store on the calling thread.
PracticeLibrary::PracticeLibrary(LearnerDb &learner, QString audioFolder)
    : m_store(learner.database(), std::move(audioFolder)), m_writer(learner.writer())
{}

// Waiting for the writer's queue first means a read sees every write posted before it. For
// example, a course posted by add is listed by courses() on the next read.
LibraryStore &PracticeLibrary::read()
{
    if (m_writer)
        m_writer->waitForWrites();
    return m_store;
}

QVector<PracticeMaterial> PracticeLibrary::materials()
{
    return import::importedMaterials(read());
}

QStringList PracticeLibrary::courseKeys()
{
    QStringList keys;
    for (const import::LibraryCourse &course : read().courses())
        keys << LibraryStore::courseKey(course.id);
    return keys;
}

std::optional<import::LibraryCourse> PracticeLibrary::course(std::int64_t id)
{
    for (import::LibraryCourse &course : read().courses())
        if (course.id == id)
            return std::move(course);
    return std::nullopt;
}

QStringList PracticeLibrary::longAudioFiles(int most)
{
    std::vector<import::LibraryCourse> courses = read().courses();
    // Reversed so that the courses last in courses()' order are the first to be chosen.
    std::reverse(courses.begin(), courses.end()); // the latest import first
    QStringList files;
    for (const import::LibraryCourse &course : courses) {
        // This stops once `most` files are listed, so `most` 0 gives an empty list. A file shared
        // by two courses is listed only once.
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
    // Only the shape of the course key is checked here. Whether that course still exists is not.
    return LibraryStore::courseIdOfKey(sentence.course).has_value();
}

bool PracticeLibrary::setMarked(const PracticeSentence &sentence, bool marked)
{
    const auto id = LibraryStore::courseIdOfKey(sentence.course);
    if (!id)
        return false;
    // Without a writer, the result is the outcome of the write. With one, true comes back at once,
    // and a failed write is reported by the writer with the error this job sets.
    if (!m_writer)
        return m_store.setMarked(*id, sentence.row, marked);
    m_writer->post(QStringLiteral("生词本的标记"),
                   [id = *id, row = sentence.row, marked](QSqlDatabase &db, QString *error) {
                       // The job builds its own store on the writer's connection `db` and never
                       // touches m_store from the writer's thread.
                       LibraryStore store(db, QString());
                       if (store.setMarked(id, row, marked))
                           return true;
                       *error = store.error();
                       return false;
                   });
    return true;
}

void PracticeLibrary::add(const import::NewCourse &course, QObject *context, Added added)
{
    if (!m_writer) {
        const auto id = m_store.addCourse(course);
        added(id ? LibraryStore::courseKey(*id) : QString(), id ? QString() : m_store.error());
        return;
    }
    // The new id is shared between the two lambdas. The job sets it on the writer's thread, and
    // the callback reads it on `context`'s thread, only when `ok` is true.
    auto id = std::make_shared<std::int64_t>(0);
    m_writer->post(
        QStringLiteral("导入的教材"),
        [course, folder = m_store.audioFolder(), id](QSqlDatabase &db, QString *error) {
            LibraryStore store(db, folder);
            const auto made = store.addCourse(course);
            if (!made) {
                *error = store.error();
                return false;
            }
            *id = *made;
            return true;
        },
        context,
        [id, added = std::move(added)](bool ok, const QString &error) {
            // A course added with id 7, for example, comes back as courseKey(7). A failure comes
            // back as an empty key and the writer's error.
            added(ok ? LibraryStore::courseKey(*id) : QString(), error);
        },
        SqliteWriter::Mode::OwnTransaction);
}

void PracticeLibrary::replaceSentences(std::int64_t id, const std::vector<import::LibrarySentence> &sentences,
                                       QObject *context, Written written)
{
    if (!m_writer) {
        // An empty error stands for success, as in the writer path below.
        written(m_store.replaceSentences(id, sentences) ? QString() : m_store.error());
        return;
    }
    m_writer->post(
        QStringLiteral("教材的边界"),
        [id, sentences, folder = m_store.audioFolder()](QSqlDatabase &db, QString *error) {
            LibraryStore store(db, folder);
            if (store.replaceSentences(id, sentences))
                return true;
            *error = store.error();
            return false;
        },
        context, [written = std::move(written)](bool ok, const QString &error) { written(ok ? QString() : error); },
        SqliteWriter::Mode::OwnTransaction);
}

} // namespace orvalen
