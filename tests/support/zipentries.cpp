// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "zipentries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace orvalen::test {

QMap<QString, QByteArray> zipEntries(const QString &zipPath)
{
    QMap<QString, QByteArray> entries;
    int code = 0;
    // The archive is opened read-only; if it cannot be opened the libzip error code is dropped and
    // an empty map is returned.
    zip_t *zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!zip)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        // The stat result is not checked; the entry's size and name come from it.
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        // A failed fopen gives -1, so the size comparison below fails. The entry is then stored as
        // "short read", like a truncated read.
        const zip_int64_t read = file ? zip_fread(file, bytes.data(), stat.size) : -1;
        if (file)
            zip_fclose(file);
        // An archive name that repeats replaces the earlier entry in the map.
        entries.insert(QString::fromUtf8(stat.name), read == zip_int64_t(stat.size) ? bytes : QByteArray("short read"));
    }
    // zip_discard closes the archive without writing anything back.
    zip_discard(zip);
    return entries;
}

QStringList unzipInto(const QString &zipPath, const QString &folder)
{
    const QMap<QString, QByteArray> entries = zipEntries(zipPath);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // The entry's folder part is created first, so "a/b.txt" gets folder "a". A file that
        // fails to open is skipped silently.
        QDir(folder).mkpath(QFileInfo(it.key()).path());
        QFile out(QDir(folder).filePath(it.key()));
        if (out.open(QIODevice::WriteOnly))
            out.write(it.value());
    }
    // The names come back in QMap key order, which is sorted, not archive order.
    return entries.keys();
}

} // namespace orvalen::test
