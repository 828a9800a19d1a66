// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "material/sentencekey.h"
#include "material/speechmargins.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>

namespace orvalen {
struct PracticeMaterial;
struct PracticeSentence;
class TakeStore;
} // namespace orvalen

namespace orvalen::exporting {

// One of the learner's takes of an exported sentence.
struct ExportTake {
    QString path;
    QDateTime created;
    bool starred = false;
};

// One sentence as every export writes it.
struct ExportSentence {
    SentenceKey key;
    int number = 0; // as the transcript numbers it: the row in its course, or the place in a mixed list
    int row = 0;    // the row in its course, from 1
    QString english;
    QString chinese;
    QString note;
    QString audioPath;
    std::int32_t markStart = 0; // the marks around it, position units
    std::int32_t markEnd = 0;
    HeardSpan heard;         // what the clip holds: the speech with its margins
    QList<ExportTake> takes; // newest first; filled by attachTakes()
};

// What is exported: sentences and the name the files carry.
struct ExportSelection {
    QString title;     // the course's name, or 生句本 and the like
    QString courseKey; // "900", "365", "import:<id>", or "notebook" for sentences of several courses
    QVector<ExportSentence> sentences;

    // Whether every sentence is of the same course's audio (subtitles need it).
    bool isOneRecording() const;
};

ExportSentence exportSentenceOf(const PracticeSentence &sentence);

// A whole material (a course, an imported course, the notebook), sentences
// without audio left out.
ExportSelection wholeMaterial(const PracticeMaterial &material);
// Rows first..last (from 1) of a material; nothing with `error` when the
// range is not within it.
std::optional<ExportSelection> rowsOf(const PracticeMaterial &material, int first, int last, QString *error);
// The sentences at `indexes` of a material, in that order (a search result,
// a choice in the list), titled `title`.
ExportSelection indexesOf(const PracticeMaterial &material, const QVector<int> &indexes, const QString &title);
// Sentences found by their keys among `materials` (today's reviewed ones),
// in the order of `keys`; keys no material holds are left out.
ExportSelection sentencesOfKeys(const QVector<PracticeMaterial> &materials, const QList<SentenceKey> &keys,
                                const QString &title);

// The sentences the learner rated on `day` (local time) in the review log of
// the learner database, first review first, each once.
QList<SentenceKey> reviewedOn(QSqlDatabase db, const QDate &day, QString *error);

// Fills each sentence's takes from the store, the files that are gone left out.
void attachTakes(ExportSelection &selection, const TakeStore &store);

// The take that goes with a card: the newest starred, else the newest.
std::optional<ExportTake> preferredTake(const ExportSentence &sentence);

} // namespace orvalen::exporting
