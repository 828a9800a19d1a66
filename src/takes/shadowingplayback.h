// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvalen {

// What the shadowing panel and the comparison view ask the host (the
// practice window) to play, so they never own the sound engine. When what
// was asked ends by itself, the host calls ShadowingPanel::playbackFinished().
class ShadowingPlayback {
public:
    virtual ~ShadowingPlayback() = default;
    // The current sentence as the practice window plays it, from `position`
    // (position units in the sentence's audio file) to the sentence's end.
    virtual void playModel(std::int32_t position) = 0;
    // A take (or the level-matched copy of one), from `position` (position
    // units from the file's start) to its end.
    virtual void playFile(const QString &path, std::int32_t position) = 0;
    virtual void stopPlayback() = 0;
    // When the model last asked for began to be heard, the output's latency
    // included (steady clock); nothing while it has not been heard yet. A
    // take recorded while the model plays is lined up with it by this.
    virtual std::optional<std::chrono::steady_clock::time_point> modelHeardFrom() const { return std::nullopt; }
};

} // namespace orvalen
