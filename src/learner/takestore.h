#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvalen {

// The table of the learner's takes, for the learner database's migrations.
// Two statements, run one after the other (SQLite runs one per call).
const char *takesSchemaSql();
const char *takesIndexSql();
// Runs both; for tests and for a database made without the migrations.
bool createTakesSchema(QSqlDatabase db, QString *error);

// One take of one sentence.
struct TakeInfo {
    std::int64_t id = 0;
    QString course; // "900", "365", "import:<id>"
    int row = 0;
    QString path;   // absolute
    QDateTime created;
    std::int64_t lengthMs = 0;
    bool starred = false;
    bool missing = false; // the file is gone: listed, never played
};

// The takes listed in the learner's database, their files in one folder.
// Works on the connection it is given, on the thread that owns it; the files
// themselves are written on a worker (writeTakeFile) before add() lists them.
class TakeStore {
public:
    TakeStore(QSqlDatabase db, QString folder);

    QString folder() const { return m_folder; }

    // Where a new take of the sentence goes: the course, the row and the time
    // in the name, unique in the folder. Creates nothing.
    QString newTakePath(const QString &course, int row, const QDateTime &when) const;

    std::optional<TakeInfo> add(const QString &course, int row, const QString &path, std::int64_t lengthMs,
                                const QDateTime &created, QString *error);
    // Newest first.
    QList<TakeInfo> takes(const QString &course, int row) const;
    std::optional<TakeInfo> lastTake(const QString &course, int row) const;
    bool setStarred(std::int64_t id, bool starred, QString *error);
    // Removes the file, then the row; a file already gone is no obstacle.
    bool remove(std::int64_t id, QString *error);

private:
    QSqlDatabase m_db;
    QString m_folder;
};

} // namespace orvalen
