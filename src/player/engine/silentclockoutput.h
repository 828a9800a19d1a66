// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/engine/audiooutput.h"

#include <QElapsedTimer>

namespace orvalen {

// Plays nothing, at real-time pace: for machines without a sound output, so
// positions and ends of playback still come as they would with sound. Like a
// device, it keeps a short buffer and stalls when the player falls behind.
class SilentClockOutput final : public AudioOutput {
public:
    bool start(const PcmFormat &format) override;
    void stop() override;
    std::int64_t framesFree() const override;
    std::int64_t write(const std::int16_t *frames, std::int64_t count) override;
    std::int64_t framesHeard() const override;
    bool isPaced() const override { return true; }

private:
    PcmFormat m_format;
    bool m_running = false;
    std::int64_t m_written = 0;
    // The clock advances only over frames that were written, so an underrun
    // stalls it as it would stall a device.
    mutable std::int64_t m_heard = 0;
    mutable std::int64_t m_lastNs = 0;
    mutable std::int64_t m_carryNs = 0;
    QElapsedTimer m_clock;
};

} // namespace orvalen
