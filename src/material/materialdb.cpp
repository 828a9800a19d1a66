// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "material/materialdb.h"

#include "material/materialschema.h"
#include "material/sentencelist.h"

#include <QDir>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace orvalen {

namespace {

const QString kFailed = QStringLiteral("由于出错没有成功！");

// SQLite hands integers back as qlonglong, text as QString, reals as double.
std::optional<qint64> wholeNumber(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e18)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// An SQLite URI naming the file for reading and writing, never creating it:
// "file:///tmp/x", "file:///C:/x", and for a share "file:////host/share/x".
// Everything but '/' and ':' is percent-encoded (spaces, '#', '%', Chinese).
QString sqliteUri(const QString &path)
{
    QString p = QDir::fromNativeSeparators(path);
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(p, "/:"))
           + QStringLiteral("?mode=rw");
}

// A cursor on one table: "SELECT *" so further fields are ignored and a
// missing field reads as unreadable, ORDER BY rowid for the natural order
// (the table's own b-tree order, no sort).
class SqlMaterialCursor final : public MaterialCursor {
public:
    SqlMaterialCursor(const QSqlDatabase &db, const QString &table) : m_query(db)
    {
        m_query.setForwardOnly(true);
        m_ok = m_query.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)) && m_query.exec();
        if (m_ok)
            m_record = m_query.record();
    }

    bool isOk() const { return m_ok; }

    bool MoveFirst() override
    {
        if (m_closed)
            return false;
        if (m_query.at() != QSql::BeforeFirstRow && !m_query.exec()) {
            m_atEnd = true;
            return false;
        }
        m_atEnd = !m_query.next();
        return !m_atEnd;
    }

    bool MoveNext() override
    {
        if (m_closed || m_atEnd)
            return false;
        m_atEnd = !m_query.next();
        return !m_atEnd;
    }

    bool atEnd() const override { return m_atEnd; }

    QVariant field(const QString &name) const override
    {
        if (m_closed || m_atEnd || !m_query.isValid())
            return {};
        const int i = m_record.indexOf(name);
        return i < 0 ? QVariant() : m_query.value(i);
    }

    // Finishing the statement gives up its read lock on the file.
    void Close() override
    {
        m_query.finish();
        m_closed = true;
        m_atEnd = true;
    }

private:
    QSqlQuery m_query;
    QSqlRecord m_record;
    bool m_ok = false;
    bool m_closed = false;
    bool m_atEnd = true;
};

} // namespace

std::optional<std::int32_t> readPosition(const QVariant &value)
{
    const std::optional<qint64> n = wholeNumber(value);
    if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(*n);
}

std::optional<bool> readFlag(const QVariant &value)
{
    const std::optional<qint64> n = wholeNumber(value);
    if (!n)
        return std::nullopt;
    return *n != 0;
}

struct MaterialDb::Private {
    Private(const AppContext &a, Dialogs &dl) : app(a), dialogs(dl) {}

    AppContext app;
    Dialogs &dialogs;
    int busyTimeoutMs = 2000;
    QString connectionName;
    QSqlDatabase db;
    std::unique_ptr<SqlMaterialCursor> cursor;

    // Releases the current opening: the cursor first, then our handle on the
    // connection, then the connection, so no query outlives its driver.
    void release()
    {
        cursor.reset();
        if (connectionName.isEmpty())
            return;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        connectionName.clear();
    }

    // Opens the file anew under a connection name never used before. The
    // file is opened through a URI with mode=rw, so a missing file fails
    // instead of being created, and a write-protected one opens for reading.
    bool open()
    {
        release();
        static std::atomic<quint64> serial{0};
        connectionName = QStringLiteral("orvalen-material-%1").arg(++serial);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        if (!db.isValid())
            return false;
        db.setDatabaseName(sqliteUri(app.learnerFile(kMaterialDatabaseFile)));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        return db.open();
    }

    // One transaction: take the write lock first, so that the lookup and the
    // update see the same file, and roll back on any failure.
    bool storeMark(const QString &table, const QString &chinese, bool flag)
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        const auto rollback = [&] {
            q.finish();
            q.exec(QStringLiteral("ROLLBACK"));
            return false;
        };
        // INDEXED BY makes a missing index an error, as a missing table is.
        // Equal keys lie in rowid order in the index: the first is the lowest.
        if (!q.prepare(QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2 WHERE chinese = ? "
                                      "ORDER BY rowid LIMIT 1")
                           .arg(table, chineseIndexName(table))))
            return rollback();
        q.addBindValue(chinese);
        if (!q.exec() || !q.next())
            return rollback();
        const qint64 rowid = q.value(0).toLongLong();
        q.finish();
        if (!q.prepare(QStringLiteral("UPDATE %1 SET isreaded = ? WHERE rowid = ?").arg(table)))
            return rollback();
        q.addBindValue(flag ? 1 : 0);
        q.addBindValue(rowid);
        if (!q.exec() || q.numRowsAffected() != 1)
            return rollback();
        q.finish();
        if (!q.exec(QStringLiteral("COMMIT")))
            return rollback();
        return true;
    }

    bool fail()
    {
        dialogs.message(kFailed, app.AppTitle, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
};

MaterialDb::MaterialDb(const AppContext &app, Dialogs &dialogs) : d(std::make_unique<Private>(app, dialogs)) {}

MaterialDb::~MaterialDb()
{
    d->release();
}

void MaterialDb::OpenMaterialTable(const QString &code)
{
    d->release();
    const std::optional<QString> table = materialTableName(code);
    if (!table || !d->open())
        return;
    auto cursor = std::make_unique<SqlMaterialCursor>(d->db, *table);
    if (cursor->isOk())
        d->cursor = std::move(cursor);
}

MaterialCursor *MaterialDb::cursor() const
{
    return d->cursor.get();
}

bool MaterialDb::MarkNotebook(const SentenceList &list, int row, bool flag)
{
    d->release();
    const SentenceRow *r = list.row(row);
    if (!r)
        return d->fail();
    const std::optional<QString> table = materialTableName(r->code);
    if (!table || !d->open() || !d->storeMark(*table, r->chinese, flag))
        return d->fail();
    return true;
}

void MaterialDb::setBusyTimeoutMs(int ms)
{
    d->busyTimeoutMs = std::max(0, ms);
}

int MaterialDb::busyTimeoutMs() const
{
    return d->busyTimeoutMs;
}

} // namespace orvalen
