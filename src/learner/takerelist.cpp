// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/takerelist.h"

#include "learner/takestore.h"
#include "sound/soundfile.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>

namespace orvalen {

namespace {

// The course key a take's file name was made from: "import:7" was written
// "import_7"; the built-in courses are digits and stay as they are.
QString courseOfName(const QString &name)
{
    static const QRegularExpression imported(QStringLiteral("^import_(\\d+)$"));
    if (const QRegularExpressionMatch m = imported.match(name); m.hasMatch())
        return QStringLiteral("import:") + m.captured(1);
    return name;
}

std::int64_t lengthMsOf(const QString &path)
{
    SoundFile file;
    if (!file.openRead(path))
        return -1;
    const SoundFormat &info = file.format();
    return info.sampleRate > 0 ? info.frames * 1000 / info.sampleRate : -1;
}

} // namespace

int relistTakesOnDisk(QSqlDatabase db, const QString &folder, const RowKeyLookup &rowKeys)
{
    // "s" before the number: the sentence's id; without it, a name of an
    // earlier version holding the row of the edition before the ids.
    static const QRegularExpression takeName(
        QStringLiteral("^([A-Za-z0-9_]+)-(s?)(\\d+)-(\\d{8}-\\d{6}-\\d{3})(?:-\\d+)?\\.(?:flac|wav)$"));
    const QDir dir(folder);
    if (!dir.exists())
        return 0;
    QSqlQuery listed(db);
    listed.prepare(QStringLiteral("SELECT count(*) FROM takes WHERE path = ?"));
    TakeStore store(db, folder);
    int count = 0;
    for (const QString &name :
         dir.entryList({QStringLiteral("*.flac"), QStringLiteral("*.wav")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = takeName.match(name);
        if (!m.hasMatch())
            continue;
        const QString course = courseOfName(m.captured(1));
        const qint64 number = m.captured(3).toLongLong();
        const QDateTime created = QDateTime::fromString(m.captured(4), QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        if (number <= 0 || !created.isValid())
            continue;
        // The row is for display only; a name with the id does not hold it.
        int row = 0;
        std::optional<SentenceKey> key;
        if (!m.captured(2).isEmpty()) {
            key = SentenceKey{course, number};
        } else {
            row = int(number);
            if (rowKeys)
                key = rowKeys(course, row);
        }
        // A take whose sentence cannot be told stays on disk, unlisted, rather
        // than being put under a sentence it may not belong to.
        if (!key || !key->isValid())
            continue;
        const std::int64_t lengthMs = lengthMsOf(dir.filePath(name));
        if (lengthMs < 0)
            continue;
        listed.addBindValue(name);
        if (!listed.exec() || !listed.next() || listed.value(0).toInt() > 0)
            continue;
        listed.finish();
        if (store.add(*key, row, dir.filePath(name), lengthMs, created, nullptr))
            ++count;
    }
    return count;
}

} // namespace orvalen
