#pragma once

#include <QString>

#include <cstdint>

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
    // How late what is played is heard (the output's latency), so a take
    // recorded while the model plays can be lined up with it.
    virtual double outputLatencySeconds() const { return 0.0; }
};

} // namespace orvalen
