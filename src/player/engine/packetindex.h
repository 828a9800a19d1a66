// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvalen {

// One entry of the packet index built when a file opens: where a packet
// starts in the file and the first frame it decodes to, counted from the
// first decoded frame (before the encoder delay is removed).
struct IndexPoint {
    std::int64_t bytePos = 0;
    std::int64_t frame = 0;
};

// The index holds every kIndexStride-th packet.
constexpr int kIndexStride = 8;

// An MP3 frame may draw on up to 511 bytes of earlier frames (the bit
// reservoir), and its first samples overlap the frame before it. Decoding at
// least a stride of packets and this many bytes before the target's packet
// brings the decoder to exactly the state it has when playing from the start.
constexpr std::int64_t kWarmUpBytes = 2048;

// The entry to start decoding from to reach `target` warmed up: at least one
// entry before the one holding the target and at least warmUpBytes before it,
// or the first entry. The index must not be empty.
inline std::size_t planSeek(const std::vector<IndexPoint> &index, std::int64_t target,
                            std::int64_t warmUpBytes = kWarmUpBytes)
{
    std::size_t lo = 0, hi = index.size();
    while (hi - lo > 1) { // last entry with frame <= target
        const std::size_t mid = (lo + hi) / 2;
        (index[mid].frame <= target ? lo : hi) = mid;
    }
    const std::size_t holding = lo;
    if (holding == 0)
        return 0;
    std::size_t start = holding - 1;
    while (start > 0 && index[holding].bytePos - index[start].bytePos < warmUpBytes)
        --start;
    return start;
}

} // namespace orvalen
