// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "sndfileio.h"

#include <QVariant>

namespace orvalen::course {

namespace {

// The user pointer is the device that openSndfile passed to sf_open_virtual.
QIODevice *dev(void *user)
{
    return static_cast<QIODevice *>(user);
}

sf_count_t vioLength(void *user)
{
    return dev(user)->size();
}

sf_count_t vioSeek(sf_count_t offset, int whence, void *user)
{
    QIODevice *d = dev(user);
    qint64 target = offset;
    if (whence == SEEK_CUR)
        target += d->pos();
    else if (whence == SEEK_END)
        target += d->size();
    // A negative target is refused before seeking, and on success the new position is returned, as
    // libsndfile's seek callback expects.
    if (target < 0 || !d->seek(target))
        return -1;
    return d->pos();
}

sf_count_t vioRead(void *ptr, sf_count_t count, void *user)
{
    const qint64 n = dev(user)->read(static_cast<char *>(ptr), count);
    // A device error (-1) is passed on as zero bytes read, never as a negative count.
    return n < 0 ? 0 : n;
}

constexpr char kWriteError[] = "orvalenSndfileWriteError";

sf_count_t vioWrite(const void *ptr, sf_count_t count, void *user)
{
    QIODevice *d = dev(user);
    const qint64 n = d->write(static_cast<const char *>(ptr), count);
    // Only the first failed write's message is stored as a property, so later failures do not
    // overwrite the cause that sndfileWriteError reports.
    if (n < count && !d->property(kWriteError).isValid())
        d->setProperty(kWriteError, d->errorString());
    return n < 0 ? 0 : n;
}

sf_count_t vioTell(void *user)
{
    return dev(user)->pos();
}

} // namespace

QString sndfileWriteError(const QIODevice &device)
{
    return device.property(kWriteError).toString();
}

SndfileHandle openSndfile(QIODevice &device, int mode, SF_INFO &info, QString *error)
{
    // Static, so the callback table outlives every handle; the device goes in as the user pointer.
    static SF_VIRTUAL_IO io = {vioLength, vioSeek, vioRead, vioWrite, vioTell};
    SndfileHandle handle(sf_open_virtual(&io, mode, &info, &device));
    if (!handle && error)
        *error = QString::fromUtf8(sf_strerror(nullptr));
    return handle;
}

} // namespace orvalen::course
