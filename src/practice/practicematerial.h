// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "material/sentencekey.h"
#include "material/speechmargins.h"

#include <QString>
#include <QVector>

#include <cstdint>

namespace orvalen {

struct AppContext;

// One sentence as the practice window plays it: the stretch [start, end] of
// its course's audio in position units (10 ms), played from the first sample
// of `start` until the first unit past `end`, as the sentence player does.
struct PracticeSentence {
    QString course; // "900", "365", "import:<id>"
    int row = 0;    // the sentence's row in its course, from 1
    QString audioPath;
    std::int32_t start = 0;
    std::int32_t end = 0;
    QString english;
    QString chinese;
    bool marked = false; // in the notebook
    QString note;        // how the sentence is used, where the course says
    qint64 id = 0;       // the sentence's stable id in its course; row is for display only
    // Where it speaks inside [start, end], position units, end exclusive;
    // speechEnd 0 where that is not known (the marks stand for it then).
    std::int32_t speechStart = 0;
    std::int32_t speechEnd = 0;

    bool hasAudio() const { return end > start; }
    // What the practice window plays: the speech with its margins, or the
    // whole span where the speech is not known.
    HeardSpan heard() const { return speechWithMargins(start, end, speechStart, speechEnd); }
    // The length of the speech a learner repeats: what drill gaps scale with.
    std::int32_t speechUnits() const
    {
        return speechLiesWithin(start, end, speechStart, speechEnd) ? speechEnd - speechStart : end - start;
    }
    SentenceKey key() const { return {course, id}; }
};

// What is played of the rows from `first` to `last` of one course together,
// as the practice window, `orvalen-course clip` and every export cut them:
// from the first row's speech with its margins to the last row's (each end
// at its row's mark where that row's speech is not known).
HeardSpan heardSpanOfRows(const PracticeSentence &first, const PracticeSentence &last);

// A material the learner can pick: a course, the notebook, later an imported
// course. Anything that produces one can be practised.
struct PracticeMaterial {
    QString key;   // "900", "365", "notebook", "import:<id>"
    QString title; // as the picker shows it
    QVector<PracticeSentence> sentences;
    // The sentence-a-day course: the line it opens at on the day it was read
    // (from 1; on a festival's day the festival's), 0 for other materials.
    int todaysRow = 0;
};

inline const QString kNotebookKey = QStringLiteral("notebook");

// The two courses and the notebook from the sentence database of `app`, in
// the picker's order: 英语900句, 每日一句, 生句本 (the marked sentences of
// both courses, 每日一句's first). Reads files: call it on a worker thread.
// A course whose table cannot be read comes back empty.
QVector<PracticeMaterial> loadBuiltInMaterials(const AppContext &app);

// The notebook made from loaded courses: their marked sentences in order.
PracticeMaterial notebookOf(const QVector<PracticeMaterial> &courses);

// The index of the sentence named by `key` in `material`; -1 when it has none.
int indexOfSentence(const PracticeMaterial &material, const SentenceKey &key);

// Makes the notebook among `materials` anew from every course there, the
// imported ones too: 每日一句's marks first, then 英语900句's, then each
// imported course's in the picker's order. Nothing when there is no notebook.
void refreshNotebook(QVector<PracticeMaterial> &materials);

// Indexes of the sentences whose English or Chinese holds `text` (any case);
// every index for an empty text.
QVector<int> searchSentences(const PracticeMaterial &material, const QString &text);

} // namespace orvalen
