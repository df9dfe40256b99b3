#include "ControlRequests.h"

namespace skyplan {

bool readControlRequests(ControlMemory& memory, const ControlRequests& requests,
                         const std::function<bool()>& applyChangeMode, CaptureAction& action)
{
    action = CaptureAction::None;
    const auto c = static_cast<std::uint32_t>(requests.changeMode);
    const auto m = static_cast<std::uint32_t>(requests.captureMode);
    const auto t = static_cast<std::uint32_t>(requests.trigger);
    if (c >= 3 || m >= 2 || t >= 2)
        return false;

    memory.captureMode = requests.captureMode;
    if (m == 1 && requests.changeMode != memory.changeMode) {
        // Remembered before sending: a change mode that fails is not sent again.
        memory.changeMode = requests.changeMode;
        if (!applyChangeMode())
            return false;
    }

    if (requests.trigger != memory.captureTrigger) {
        memory.captureTrigger = requests.trigger;
        action = captureActionFor(t, m);
    } else if (m == 1) {
        action = captureActionFor(t, m);
    }
    return true;
}

} // namespace skyplan
