// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvalen::import {

struct ImportItem;

// The tables of the learner's imported courses, as CREATE TABLE IF NOT
// EXISTS statements separated by ";\n": the learner database's migrations
// run them (librarySchemaStatements() splits them for QSqlQuery, which runs
// one statement at a time). Positions are in position units.
const char *librarySchemaSql();
QStringList librarySchemaStatements();

// Gives the imported sentences ids of their own, which the learner's takes
// and log name them by: a column of ids (the row at the time, for the
// sentences there are) and each course's next id, so an id is never given
// twice in a course. Does nothing to a database that has them.
bool addLibrarySentenceIds(QSqlDatabase &db, QString *error);

// The table of where each imported sentence speaks, by course and sentence
// id; made when missing.
bool createImportedSpeechTable(QSqlDatabase &db, QString *error);

struct LibrarySentence {
    int row = 0; // from 1
    std::int64_t start = 0;
    std::int64_t end = 0;
    QString english;
    QString chinese;
    bool marked = false;
    QString flag;  // the reason it was flagged at import; empty when ok
    qint64 id = 0; // the sentence's own id in its course; 0 for a new one, which is given the next
    // Where it speaks, found at import (position units, end exclusive); both
    // 0 where it was not found. Kept beside the sentence in imported_speech.
    std::int64_t speechStart = 0;
    std::int64_t speechEnd = 0;
};

// An import's items in time order as the course's sentences: sentences not
// found keep their place (no audio, flagged) and audio left over stays
// reachable as a sentence without text, so the editor can mend both.
std::vector<LibrarySentence> librarySentencesOf(const std::vector<ImportItem> &items);

// What a course keeps of those, numbered from 1: a stretch of audio left
// over (a music intro, a sentence the text does not have) is not a
// sentence to practise unless the learner gave it a text in the editor.
std::vector<LibrarySentence> keptSentences(std::vector<LibrarySentence> sentences);

struct LibraryCourse {
    std::int64_t id = 0;
    QString name;
    QString audioPath;
    bool audioCopied = false;
    QDateTime created;
};

struct NewCourse {
    QString name;
    QString audioPath;
    bool copyAudio = false; // into the library's audio folder, or kept where it is
    std::vector<LibrarySentence> sentences;
    // With copyAudio: the copy the import job already made in the library's
    // audio folder (stageAudioCopy); empty to copy while adding.
    QString stagedCopy = {};
};

// Copies the audio into `audioFolder` under a temporary name, for a course
// to be added: the slow part of adding a course that copies its audio, done
// on the import's worker so that adding the course is a short transaction.
// The copy's path, or empty with `error` set (or when cancelled). The caller
// removes it when the course is not added.
QString stageAudioCopy(const QString &audioPath, const QString &audioFolder, const std::atomic<bool> *cancel,
                       QString *error);

// The learner's imported courses in an open database (the learner
// database; tests give it a temporary one). Use it on the thread that opened
// the database. Adding a course is all or nothing: one transaction, and a
// copied audio file is written under a temporary name, renamed only once
// everything else is in place and removed on any failure or cancel.
class LibraryStore {
public:
    // `audioFolder` receives copied audio files; it is made when needed.
    LibraryStore(QSqlDatabase database, QString audioFolder);

    // Runs the schema (for a database without migrations, such as the
    // command line tool's until the learner database takes this over).
    bool createSchema();

    // The new course's id, or nullopt with error() set (or cancelled).
    std::optional<std::int64_t> addCourse(const NewCourse &course, const std::atomic<bool> *cancel = nullptr);

    std::vector<LibraryCourse> courses();
    std::vector<LibrarySentence> sentences(std::int64_t courseId);
    // The editor's result: the course's sentences replaced as a whole.
    bool replaceSentences(std::int64_t courseId, const std::vector<LibrarySentence> &sentences);
    bool setMarked(std::int64_t courseId, int row, bool marked);
    // Removes the course, its sentences and its copied audio.
    bool removeCourse(std::int64_t courseId);

    QString error() const { return m_error; }
    QString audioFolder() const { return m_audioFolder; }

    // The practice window's key for a course: "import:<id>".
    static QString courseKey(std::int64_t id);
    static std::optional<std::int64_t> courseIdOfKey(const QString &key);

private:
    bool fail(const QString &message);
    bool insertSentences(std::int64_t courseId, const std::vector<LibrarySentence> &sentences);

    QSqlDatabase m_db;
    QString m_audioFolder;
    QString m_error;
};

} // namespace orvalen::import
