// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/sqlitetrouble.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cerrno>

namespace orvalen {

// Only the low byte of resultCode is switched on, so an extended code such as SQLITE_IOERR_WRITE
// is sorted as its primary code SQLITE_IOERR; systemErrno refines only SQLITE_FULL, SQLITE_IOERR
// and SQLITE_CANTOPEN.
SqliteTrouble classifySqliteError(int resultCode, int systemErrno)
{
    const bool noSpace = systemErrno == ENOSPC || systemErrno == EDQUOT;
    const bool tooBig = systemErrno == EFBIG;
    const bool denied = systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS;
    switch (resultCode & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return SqliteTrouble::None;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return SqliteTrouble::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SqliteTrouble::Locked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return SqliteTrouble::ReadOnly;
    case SQLITE_FULL:
        // EFBIG gives FileSizeLimit; any other errno, 0 included, gives DiskFull.
        return tooBig ? SqliteTrouble::FileSizeLimit : SqliteTrouble::DiskFull;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        // For CANTOPEN, the file itself was found readable before it was
        // opened: what cannot be opened then is a companion file in a closed
        // folder.
        if (noSpace)
            return SqliteTrouble::DiskFull;
        if (tooBig)
            return SqliteTrouble::FileSizeLimit;
        // The errno checks go in order: ENOSPC or EDQUOT first, then EFBIG, then EACCES, EPERM or
        // EROFS; errno 0 or any other number counts as Unreadable.
        return denied ? SqliteTrouble::ReadOnly : SqliteTrouble::Unreadable;
    default:
        // Codes not listed, SQLITE_ERROR and SQLITE_MISUSE among them, give Other.
        return SqliteTrouble::Other;
    }
}

namespace {

// Null when the connection has no driver or its handle is not of type sqlite3*, as with a driver
// other than SQLite's.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The QVariant holds the pointer itself, so its data is read as a pointer to a sqlite3
    // pointer.
    return *static_cast<sqlite3 *const *>(handle.data());
}

} // namespace

SqliteTrouble sqliteTroubleOf(const QSqlDatabase &db, const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return SqliteTrouble::None;
    bool ok = false;
    // The driver's native code is text; one that does not parse as a whole number leaves nothing
    // to sort on, so it is Other.
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return SqliteTrouble::Other;
    sqlite3 *connection = handleOf(db);
    // Without a raw handle the errno counts as 0, so SQLITE_FULL then reads as DiskFull.
    return classifySqliteError(code, connection ? sqlite3_system_errno(connection) : 0);
}

SqliteTrouble sqliteTroubleNow(const QSqlDatabase &db)
{
    sqlite3 *connection = handleOf(db);
    if (!connection)
        return SqliteTrouble::Other;
    // Asks SQLite for the extended code of the connection's last call rather than any QSqlError;
    // with no raw handle it can only say Other.
    return classifySqliteError(sqlite3_extended_errcode(connection), sqlite3_system_errno(connection));
}

QString sqliteTroubleText(SqliteTrouble trouble)
{
    switch (trouble) {
    case SqliteTrouble::None:
        return {};
    case SqliteTrouble::Damaged:
        return QStringLiteral("文件已损坏");
    case SqliteTrouble::Locked:
        return QStringLiteral("文件正被另一个程序占用");
    case SqliteTrouble::ReadOnly:
        return QStringLiteral("文件或它所在的文件夹不能写入");
    case SqliteTrouble::Unreadable:
        return QStringLiteral("文件读不出来");
    case SqliteTrouble::DiskFull:
        return QStringLiteral("磁盘已满");
    case SqliteTrouble::FileSizeLimit:
        return QStringLiteral("文件超出了系统允许的大小");
    case SqliteTrouble::Other:
        break;
    }
    // None gives an empty string; Other falls through to this generic text.
    return QStringLiteral("数据库出错");
}

QString sqliteTroubleEnglish(SqliteTrouble trouble)
{
    switch (trouble) {
    case SqliteTrouble::None:
        return {};
    case SqliteTrouble::Damaged:
        return QStringLiteral("the file is damaged");
    case SqliteTrouble::Locked:
        return QStringLiteral("another program holds the file");
    case SqliteTrouble::ReadOnly:
        return QStringLiteral("the file or its folder cannot be written");
    case SqliteTrouble::Unreadable:
        return QStringLiteral("the file cannot be read");
    case SqliteTrouble::DiskFull:
        return QStringLiteral("the disk is full");
    case SqliteTrouble::FileSizeLimit:
        return QStringLiteral("the file-size limit was reached");
    case SqliteTrouble::Other:
        break;
    }
    return QStringLiteral("a database error");
}

} // namespace orvalen
