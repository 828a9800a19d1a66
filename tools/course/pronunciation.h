// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QHash>
#include <QString>

namespace orvalen::course {

// Respellings that make the synthesizer say a word right, applied to the
// text it speaks and never to the text the learner reads. Read from
// "pronunciation.tsv" beside the course file: "word<TAB>respelling" a line,
// '#' lines are comments. Words match whole and regardless of case, except
// that a word written in capitals ("US") matches only in capitals, so the
// pronoun "us" stays as it is. A word may end in a full stop ("Ms."): the
// respelling then replaces the stop too, which the synthesizer would take
// for the end of a sentence.
class Pronunciations {
public:
    // The file beside `coursePath`; none when there is no such file. Refuses
    // (CourseError) a file that is there but malformed.
    static Pronunciations besideCourse(const QString &coursePath);

    static QString fileName() { return QStringLiteral("pronunciation.tsv"); }

    QString respell(const QString &english) const;
    bool isEmpty() const { return m_words.isEmpty(); }

private:
    QHash<QString, QString> m_words; // lower-case word, or a word in capitals -> respelling
};

} // namespace orvalen::course
