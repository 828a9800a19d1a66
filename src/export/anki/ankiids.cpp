// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers
#include "export/anki/ankiids.h"

#include <QCryptographicHash>

namespace orvalen::exporting::anki {

namespace {

// Reads the first eight bytes of the SHA-1 digest of the UTF-8 text as one unsigned 64-bit number,
// most significant byte first.
quint64 hash64(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | static_cast<quint8>(digest[i]);
    return value;
}

constexpr qint64 kIdFloor = 1'000'000'000'000;
constexpr quint64 kIdSpan = 1'000'000'000'000;

} // namespace

qint64 stableId(const QString &key)
{
    // The "orvalen:id:" prefix differs from the one noteGuid uses, so an id and a GUID made from
    // one key come from different hash input. The modulo keeps the result in [1e12, 2e12).
    return kIdFloor + static_cast<qint64>(hash64(QStringLiteral("orvalen:id:") + key) % kIdSpan);
}

qint64 uniqueStableId(const QString &key, QSet<qint64> &taken)
{
    qint64 id = stableId(key);
    // Clashes are resolved by trying the next integer, so the result can pass the top of the span
    // by as many steps as there are clashes.
    while (taken.contains(id))
        ++id;
    taken.insert(id);
    return id;
}

QString noteGuid(const QString &guidSource)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                   "!#$%&()*+,-./:;<=>?@[]^_`{|}~";
    static_assert(sizeof alphabet - 1 == 91);
    quint64 value = hash64(QStringLiteral("orvalen:guid:") + guidSource);
    QString guid;
    do {
        // Digits come out least significant first, so each one is prepended. A value of 0 still
        // gives one character. Example: 92 gives 92 % 91 = 1 ('b'), then 1 gives 'b', so the GUID
        // is "bb".
        guid.prepend(QLatin1Char(alphabet[value % 91]));
        value /= 91;
    } while (value != 0);
    return guid;
}

qint64 fieldChecksum(const QString &plainText)
{
    const QByteArray digest = QCryptographicHash::hash(plainText.toUtf8(), QCryptographicHash::Sha1);
    // Four bytes become eight hex digits, parsed in base 16, so the checksum lies in 0 to 2^32-1.
    return static_cast<qint64>(digest.left(4).toHex().toULongLong(nullptr, 16));
}

} // namespace orvalen::exporting::anki
