// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QByteArray>

#include <optional>

namespace orvalen::course {

// The gapless information of an MP3 file: the encoder's delay and padding in
// samples, as stored in the LAME tag of the Xing/Info frame that opens the
// stream. A decoder that honours it (FFmpeg does) drops the delay plus its own
// 529-sample decoder delay, so decoded sample i is encoded sample i.
struct GaplessInfo {
    int encoderDelay = 0;
    int padding = 0;
};

// Reads the tag from the start of a file (an ID3v2 tag is skipped). Empty
// when the first frame carries no Xing/Info header with a LAME tag.
std::optional<GaplessInfo> readGaplessInfo(const QByteArray &head);

} // namespace orvalen::course
