#include "pronunciation.h"

#include "coursesource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvalen::course {

Pronunciations Pronunciations::besideCourse(const QString &coursePath)
{
    Pronunciations result;
    const QString path = QFileInfo(coursePath).absoluteDir().filePath(fileName());
    QFile file(path);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly))
        refuse({QStringLiteral("%1: cannot read: %2").arg(path, file.errorString())});
    QStringList errors;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    static const QRegularExpression word(QStringLiteral("^[A-Za-z][A-Za-z']*$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 2 || !word.match(fields[0].trimmed()).hasMatch() || fields[1].trimmed().isEmpty()) {
            errors << lineMessage(path, int(i) + 1, QStringLiteral("expected a word, a tab and its respelling"));
            continue;
        }
        result.m_words.insert(fields[0].trimmed().toLower(), fields[1].trimmed());
    }
    if (!errors.isEmpty())
        refuse(errors);
    return result;
}

QString Pronunciations::respell(const QString &english) const
{
    if (m_words.isEmpty())
        return english;
    // Typographic apostrophes count as plain ones, as the synthesizer reads them.
    QString text = english;
    text.replace(u'\u2019', u'\'');
    static const QRegularExpression token(QStringLiteral("[A-Za-z][A-Za-z']*"));
    QString out;
    qsizetype at = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += m_words.value(m.captured().toLower(), m.captured());
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace orvalen::course
