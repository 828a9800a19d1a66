#pragma once

#include <QHash>
#include <QString>

namespace orvalen::course {

// Respellings that make the synthesizer say a word right, applied to the
// text it speaks and never to the text the learner reads. Read from
// "pronunciation.tsv" beside the course file: "word<TAB>respelling" a line,
// '#' lines are comments. Words match whole and regardless of case.
class Pronunciations {
public:
    // The file beside `coursePath`; none when there is no such file. Refuses
    // (CourseError) a file that is there but malformed.
    static Pronunciations besideCourse(const QString &coursePath);

    static QString fileName() { return QStringLiteral("pronunciation.tsv"); }

    QString respell(const QString &english) const;
    bool isEmpty() const { return m_words.isEmpty(); }

private:
    QHash<QString, QString> m_words; // lower-case word -> respelling
};

} // namespace orvalen::course
