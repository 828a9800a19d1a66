// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "pronunciation.h"

#include "coursesource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvalen::course {

namespace {

// "US", "ID": two letters or more, all of them capitals.
bool isCapitals(const QString &word)
{
    int letters = 0;
    for (const QChar c : word) {
        if (c.isLower())
            return false;
        letters += c.isUpper() ? 1 : 0;
    }
    return letters >= 2;
}

} // namespace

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
    static const QRegularExpression word(QStringLiteral("^[A-Za-z][A-Za-z']*\\.?$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 2 || !word.match(fields[0].trimmed()).hasMatch() || fields[1].trimmed().isEmpty()) {
            errors << lineMessage(path, int(i) + 1, QStringLiteral("expected a word, a tab and its respelling"));
            continue;
        }
        const QString key = fields[0].trimmed();
        result.m_words.insert(isCapitals(key) ? key : key.toLower(), fields[1].trimmed());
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
    static const QRegularExpression token(QStringLiteral("[A-Za-z][A-Za-z']*(\\.?)"));
    // A word in capitals finds its own entry first, then a plain one ("OK"
    // under "ok"); any other word finds plain entries only.
    const auto find = [this](const QString &word) -> const QString * {
        if (isCapitals(word))
            if (const auto it = m_words.constFind(word); it != m_words.constEnd())
                return &*it;
        const auto it = m_words.constFind(word.toLower());
        return it == m_words.constEnd() ? nullptr : &*it;
    };
    QString out;
    qsizetype at = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        // With its full stop first ("Ms."), then without it.
        if (const QString *with = m.capturedLength(1) ? find(m.captured()) : nullptr) {
            out += *with;
            continue;
        }
        QString word = m.captured();
        QString stop;
        if (m.capturedLength(1)) {
            word.chop(1);
            stop = QStringLiteral(".");
        }
        const QString *respelt = find(word);
        out += (respelt ? *respelt : word) + stop;
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace orvalen::course
