// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace orvalen {

// EndLimit's "no limit": no position of a material file exceeds it.
inline constexpr std::int32_t kNoLimit = 999999;

// Values of MaterialIndex; they also index ResumeSlots.
inline constexpr std::int16_t kMaterial365 = 0;
inline constexpr std::int16_t kMaterial900 = 1;
inline constexpr std::int16_t kMaterialNotebook = 2;
inline constexpr std::int16_t kMaterialNone = 3;

// The main window's playback state. Rows are rows of the SentenceList,
// counted from 1; positions are in the position unit (10 ms).
struct PlayerState {
    QString CurrentFile;              // path last opened in the component; "" for none
    std::int32_t EndLimit = kNoLimit; // playback pauses past this position
    std::int16_t MaterialIndex = kMaterialNone;
    std::int16_t CurrentNumber = 1;                   // current sentence, counted from RangeStart
    std::int16_t RangeStart = 0;                      // row of the range's first sentence
    std::int16_t RangeEnd = 0;                        // row of the range's last sentence
    std::array<std::int16_t, 3> ResumeSlots{1, 1, 1}; // per material: the row to resume at

    int rangeLength() const { return int(RangeEnd) - int(RangeStart) + 1; }
    int currentRow() const { return int(CurrentNumber) + int(RangeStart) - 1; }
};

} // namespace orvalen
