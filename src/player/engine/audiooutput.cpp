// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/engine/audiooutput.h"

#include "player/engine/deviceoutput.h"
#include "player/engine/enginelog.h"
#ifdef ORVALEN_HAVE_PULSE
#include "player/engine/pulseoutput.h"
#endif
#include "player/engine/silentclockoutput.h"

namespace orvalen {

Q_LOGGING_CATEGORY(lcEngine, "orvalen.player.engine", QtWarningMsg)

std::unique_ptr<AudioOutput> createSystemOutput()
{
#ifdef ORVALEN_HAVE_PULSE
    // One stream that is flushed, not replaced, on every restart.
    if (auto pulse = PulseOutput::connectToServer())
        return pulse;
#endif
    if (DeviceOutput::isAvailable())
        return std::make_unique<DeviceOutput>();
    return std::make_unique<SilentClockOutput>();
}

} // namespace orvalen
