// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "mp3header.h"

namespace orvalen::course {

namespace {

quint32 be32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

} // namespace

std::optional<GaplessInfo> readGaplessInfo(const QByteArray &head)
{
    const auto *data = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype size = head.size();
    qsizetype pos = 0;

    // ID3v2: 10-byte header with a syncsafe size.
    if (size >= 10 && head.startsWith("ID3")) {
        const qsizetype tagSize =
            (data[6] & 0x7f) << 21 | (data[7] & 0x7f) << 14 | (data[8] & 0x7f) << 7 | (data[9] & 0x7f);
        pos = 10 + tagSize + ((data[5] & 0x10) ? 10 : 0);
    }
    if (pos + 4 > size || data[pos] != 0xff || (data[pos + 1] & 0xe0) != 0xe0)
        return std::nullopt;

    const int version = (data[pos + 1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (data[pos + 1] >> 1) & 3;   // 1: Layer III
    const bool mono = ((data[pos + 3] >> 6) & 3) == 3;
    if (layer != 1 || version == 1)
        return std::nullopt;
    const int sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);

    qsizetype p = pos + 4 + sideInfo;
    if (p + 8 > size)
        return std::nullopt;
    if (head.mid(p, 4) != "Xing" && head.mid(p, 4) != "Info")
        return std::nullopt;
    const quint32 flags = be32(data + p + 4);
    p += 8;
    if (flags & 1)
        p += 4; // frame count
    if (flags & 2)
        p += 4; // byte count
    if (flags & 4)
        p += 100; // seek table
    if (flags & 8)
        p += 4; // quality
    // LAME tag: 9-byte encoder name, then fixed fields; delay and padding are
    // two 12-bit numbers 21 bytes in.
    if (p + 24 > size || head.mid(p, 4) != "LAME")
        return std::nullopt;
    const uchar *d = data + p + 21;
    GaplessInfo info;
    info.encoderDelay = d[0] << 4 | d[1] >> 4;
    info.padding = (d[1] & 0x0f) << 8 | d[2];
    return info;
}

} // namespace orvalen::course
