#include "player/engine/audiooutput.h"

#include "player/engine/deviceoutput.h"
#include "player/engine/enginelog.h"
#include "player/engine/silentclockoutput.h"

namespace orvalen {

Q_LOGGING_CATEGORY(lcEngine, "orvalen.player.engine", QtWarningMsg)

std::unique_ptr<AudioOutput> createSystemOutput()
{
    if (DeviceOutput::isAvailable())
        return std::make_unique<DeviceOutput>();
    return std::make_unique<SilentClockOutput>();
}

} // namespace orvalen
