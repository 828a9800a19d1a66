// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/takestore.h"

#include "learner/sqlcolumns.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace orvalen {

const char *takesSchemaSql()
{
    // Each row keeps the course text and the sentence's row. The path column holds the file name
    // relative to the store's folder, as add() writes it.
    return "CREATE TABLE IF NOT EXISTS takes ("
           " id INTEGER PRIMARY KEY,"
           " course TEXT NOT NULL,"
           " row INTEGER NOT NULL,"
           " path TEXT NOT NULL,"
           " created TEXT NOT NULL,"
           " length_ms INTEGER NOT NULL,"
           " starred INTEGER NOT NULL DEFAULT 0)";
}

const char *takesIndexSql()
{
    // Indexes takes by course and row. Lookups by sentence id use takes_sentence_key, made in
    // createTakesSchema().
    return "CREATE INDEX IF NOT EXISTS takes_sentence ON takes (course, row)";
}

namespace {

// Writes the message only when `error` is given and always returns false, so callers can return
// its result directly.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

QString databaseError(const QSqlQuery &query)
{
    return QStringLiteral("学习记录数据库出错：%1").arg(query.lastError().text());
}

// Course keys are text ("import:7"); in a file name only safe characters stay.
QString safeName(const QString &course)
{
    QString name = course;
    // Every character other than a letter, digit, underscore or hyphen becomes an underscore:
    // "import:7" becomes "import_7".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return name;
}

} // namespace

bool createTakesSchema(QSqlDatabase db, QString *error)
{
    QSqlQuery query(db);
    for (const char *sql : {takesSchemaSql(), takesIndexSql()})
        if (!query.exec(QString::fromLatin1(sql)))
            return fail(error, databaseError(query));
    // NULL: a take of an earlier version whose sentence could not be told.
    QString why;
    // Runs after the table exists, so an older table gains the nullable sentence column. Its rows
    // keep NULL there.
    if (!addColumnIfMissing(db, QStringLiteral("takes"), QStringLiteral("sentence"), QStringLiteral("INTEGER NULL"),
                            &why))
        return fail(error, QStringLiteral("学习记录数据库出错：%1").arg(why));
    // Made after the column, since it indexes it. takes() looks up by course and sentence.
    if (!query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS takes_sentence_key ON takes (course, sentence)")))
        return fail(error, databaseError(query));
    return true;
}

TakeStore::TakeStore(QSqlDatabase db, QString folder) : m_db(std::move(db)), m_folder(std::move(folder)) {}

QString TakeStore::newTakePath(const SentenceKey &sentence, const QDateTime &when) const
{
    // "s" before the id: a name of an earlier version has the row there.
    const QString stem = QStringLiteral("%1-s%2-%3")
                             .arg(safeName(sentence.course))
                             .arg(sentence.id)
                             .arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    QDir dir(m_folder);
    QString name = stem + QStringLiteral(".flac");
    // A name already taken in the same millisecond gets a counter from 2: stem.flac, then
    // stem-2.flac, then stem-3.flac.
    for (int n = 2; dir.exists(name); ++n)
        name = QStringLiteral("%1-%2.flac").arg(stem).arg(n);
    return dir.absoluteFilePath(name);
}

std::optional<TakeInfo> TakeStore::add(const SentenceKey &sentence, int row, const QString &path, std::int64_t lengthMs,
                                       const QDateTime &created, QString *error)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT INTO takes (course, row, sentence, path, created, length_ms, starred)"
                                 " VALUES (?, ?, ?, ?, ?, ?, 0)"));
    // Kept relative to the folder, so a moved data folder keeps its takes.
    query.addBindValue(sentence.course);
    query.addBindValue(row);
    query.addBindValue(sentence.id);
    // A path outside the folder is stored with ".." parts. takes() rebuilds the absolute path with
    // absoluteFilePath().
    query.addBindValue(QDir(m_folder).relativeFilePath(path));
    // UTC ISO text with milliseconds has one fixed width for four-digit years, so ordering by this
    // text in takes() is ordering by time.
    query.addBindValue(created.toUTC().toString(Qt::ISODateWithMs));
    query.addBindValue(qint64(lengthMs));
    if (!query.exec()) {
        // fail() fills `error` if it is given. Its false is dropped because this function returns
        // an optional.
        fail(error, databaseError(query));
        return std::nullopt;
    }
    TakeInfo info;
    info.id = query.lastInsertId().toLongLong();
    info.course = sentence.course;
    info.row = row;
    info.sentence = sentence.id;
    info.path = QDir(m_folder).absoluteFilePath(path);
    info.created = created.toUTC();
    info.lengthMs = lengthMs;
    // The row is listed whether or not the file exists; `missing` reports which.
    info.missing = !QFileInfo::exists(info.path);
    return info;
}

QList<TakeInfo> TakeStore::takes(const SentenceKey &sentence) const
{
    QList<TakeInfo> out;
    // An invalid key lists nothing and runs no query.
    if (!sentence.isValid())
        return out;
    QSqlQuery query(m_db);
    // Rows whose sentence is NULL never match `sentence = ?`, so they never appear here. Equal
    // times put the newer id first.
    query.prepare(QStringLiteral("SELECT id, path, created, length_ms, starred, row FROM takes"
                                 " WHERE course = ? AND sentence = ? ORDER BY created DESC, id DESC"));
    query.addBindValue(sentence.course);
    query.addBindValue(sentence.id);
    // A failed query gives an empty list, indistinguishable from a sentence with no takes.
    if (!query.exec())
        return out;
    const QDir dir(m_folder);
    while (query.next()) {
        TakeInfo info;
        info.id = query.value(0).toLongLong();
        info.course = sentence.course;
        info.row = query.value(5).toInt();
        info.sentence = sentence.id;
        info.path = dir.absoluteFilePath(query.value(1).toString());
        info.created = QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs);
        info.lengthMs = query.value(3).toLongLong();
        info.starred = query.value(4).toInt() != 0;
        info.missing = !QFileInfo::exists(info.path);
        out.append(info);
    }
    return out;
}

std::optional<TakeInfo> TakeStore::lastTake(const SentenceKey &sentence) const
{
    // takes() is newest first, so this is the newest take whose file still exists. It gives
    // nullopt when there are none or all are missing.
    for (const TakeInfo &take : takes(sentence))
        if (!take.missing)
            return take;
    return std::nullopt;
}

bool TakeStore::setStarred(std::int64_t id, bool starred, QString *error)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE takes SET starred = ? WHERE id = ?"));
    query.addBindValue(starred ? 1 : 0);
    query.addBindValue(qint64(id));
    // An id that matches no row is not an error: the update succeeds without changing anything.
    if (!query.exec())
        return fail(error, databaseError(query));
    return true;
}

bool TakeStore::remove(std::int64_t id, QString *error)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT path FROM takes WHERE id = ?"));
    query.addBindValue(qint64(id));
    if (!query.exec())
        return fail(error, databaseError(query));
    // No such row means nothing to remove, which counts as success.
    if (!query.next())
        return true;
    const QString path = QDir(m_folder).absoluteFilePath(query.value(0).toString());
    // The file first: a row left behind shows as missing, a file left
    // behind would be lost from sight.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return fail(error, QStringLiteral("无法删除录音文件 %1。").arg(QDir::toNativeSeparators(path)));
    // Ends the SELECT before the DELETE runs on the same connection.
    query.finish();
    QSqlQuery del(m_db);
    del.prepare(QStringLiteral("DELETE FROM takes WHERE id = ?"));
    del.addBindValue(qint64(id));
    // If this fails, the file is already gone, so the row stays and shows as missing.
    if (!del.exec())
        return fail(error, databaseError(del));
    return true;
}

} // namespace orvalen
