// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "export/exportselection.h"

#include "learner/takestore.h"
#include "practice/practicematerial.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace orvalen::exporting {

bool ExportSelection::isOneRecording() const
{
    // Each sentence's audio path is compared with the first one's. An empty list yields true,
    // since the loop never touches front().
    for (const ExportSentence &s : sentences)
        if (s.audioPath != sentences.front().audioPath)
            return false;
    return true;
}

ExportSentence exportSentenceOf(const PracticeSentence &sentence)
{
    ExportSentence s;
    s.key = sentence.key();
    // The number starts as the course row; numberInOrderWhenMixed() may renumber it later.
    s.number = sentence.row;
    s.row = sentence.row;
    s.english = sentence.english;
    s.chinese = sentence.chinese;
    s.note = sentence.note;
    s.audioPath = sentence.audioPath;
    s.markStart = sentence.start;
    s.markEnd = sentence.end;
    // The heard span runs from the sentence to itself, covering just this one row.
    s.heard = heardSpanOfRows(sentence, sentence);
    return s;
}

namespace {

// A list of several courses' sentences is numbered by its own order: their
// rows would repeat.
void numberInOrderWhenMixed(ExportSelection &selection)
{
    // Course rows are kept only for a one-recording selection that is not the notebook. For
    // example, notebook rows 5, 5 and 12 from different courses become 1, 2 and 3.
    if (selection.courseKey != kNotebookKey && selection.isOneRecording())
        return;
    for (int i = 0; i < selection.sentences.size(); ++i)
        selection.sentences[i].number = i + 1;
}

} // namespace

ExportSelection wholeMaterial(const PracticeMaterial &material)
{
    ExportSelection out{material.title, material.key, {}};
    out.sentences.reserve(material.sentences.size());
    // Sentences without audio are skipped, so a selection can hold fewer sentences than the
    // material.
    for (const PracticeSentence &s : material.sentences)
        if (s.hasAudio())
            out.sentences.push_back(exportSentenceOf(s));
    numberInOrderWhenMixed(out);
    return out;
}

std::optional<ExportSelection> rowsOf(const PracticeMaterial &material, int first, int last, QString *error)
{
    // The range is from 1 and inclusive. For example, rows 3-5 of a 4-row material give the error
    // "has 4 rows; rows 3-5 are not among them".
    if (first < 1 || last < first || last > material.sentences.size()) {
        *error = QStringLiteral("%1 has %2 rows; rows %3-%4 are not among them")
                     .arg(material.title)
                     .arg(material.sentences.size())
                     .arg(first)
                     .arg(last);
        return std::nullopt;
    }
    QVector<int> indexes;
    // Rows become 0-based indexes, so rows 3..5 become 2, 3 and 4.
    for (int i = first - 1; i < last; ++i)
        indexes << i;
    return indexesOf(material, indexes, material.title);
}

ExportSelection indexesOf(const PracticeMaterial &material, const QVector<int> &indexes, const QString &title)
{
    ExportSelection out{title, material.key, {}};
    // Out-of-range indexes and sentences without audio are dropped without error.
    for (const int i : indexes)
        if (i >= 0 && i < material.sentences.size() && material.sentences[i].hasAudio())
            out.sentences.push_back(exportSentenceOf(material.sentences[i]));
    numberInOrderWhenMixed(out);
    return out;
}

ExportSelection sentencesOfKeys(const QVector<PracticeMaterial> &materials, const QList<SentenceKey> &keys,
                                const QString &title)
{
    ExportSelection out{title, kNotebookKey, {}};
    // The outer loop over keys keeps their order. The break stops at the first material whose key
    // matches, even when that material lacks the sentence.
    for (const SentenceKey &key : keys) {
        for (const PracticeMaterial &m : materials) {
            if (m.key != key.course)
                continue;
            const int i = indexOfSentence(m, key);
            if (i >= 0 && m.sentences[i].hasAudio())
                out.sentences.push_back(exportSentenceOf(m.sentences[i]));
            break;
        }
    }
    numberInOrderWhenMixed(out);
    return out;
}

QList<SentenceKey> reviewedOn(QSqlDatabase db, const QDate &day, QString *error)
{
    // The log keeps UTC times as ISO text, so the local day is a text range.
    const auto utcText = [](const QDate &d) { return QDateTime(d, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs); };
    QSqlQuery q(db);
    // Only rated entries count (rating > 0). Ordering by time, then id, puts each sentence's first
    // review first.
    q.prepare(QStringLiteral("SELECT course, sentence FROM review_log WHERE rating > 0 AND at >= ? AND at < ? "
                             "ORDER BY at, id"));
    q.addBindValue(utcText(day));
    q.addBindValue(utcText(day.addDays(1)));
    QList<SentenceKey> keys;
    // When the query fails, the list comes back empty with `error` set.
    if (!q.exec()) {
        *error = q.lastError().text();
        return keys;
    }
    QSet<QPair<QString, qint64>> seen;
    while (q.next()) {
        const SentenceKey key{q.value(0).toString(), q.value(1).toLongLong()};
        // The first occurrence of each course and id is kept, and later ones are skipped.
        if (!seen.contains({key.course, key.id})) {
            seen.insert({key.course, key.id});
            keys << key;
        }
    }
    return keys;
}

void attachTakes(ExportSelection &selection, const TakeStore &store)
{
    for (ExportSentence &s : selection.sentences) {
        // The takes are cleared first, so attaching twice never duplicates them.
        s.takes.clear();
        for (const TakeInfo &take : store.takes(s.key))
            if (!take.missing && QFileInfo::exists(take.path))
                s.takes << ExportTake{take.path, take.created, take.starred};
    }
}

std::optional<ExportTake> preferredTake(const ExportSentence &sentence)
{
    // This returns the first starred take in list order, or else the first take. With the list
    // newest first, that is the newest.
    for (const ExportTake &take : sentence.takes)
        if (take.starred)
            return take;
    if (sentence.takes.isEmpty())
        return std::nullopt;
    return sentence.takes.front();
}

} // namespace orvalen::exporting
