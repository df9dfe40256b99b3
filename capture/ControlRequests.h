#pragma once
// The capture cycle's reading of the control requests: what this cycle does,
// and when the change mode is sent to the cameras.

#include <cstdint>
#include <functional>

#include "CaptureAction.h"

namespace skyplan {

// The values the servants hold at the start of a cycle.
struct ControlRequests {
    std::int32_t changeMode = 0;
    std::int32_t captureMode = 1;
    std::int32_t trigger = 0;
};

// What the component remembers from the last cycle (m_changeMode,
// m_captureMode, m_captureTrigger); reset by deactivation.
struct ControlMemory {
    std::int32_t changeMode = 0;
    std::int32_t captureMode = 1;
    std::int32_t captureTrigger = 0;
};

// Capture mode 1 treats the trigger as a switch, capture mode 0 as an edge
// that asks for one snapshot. A change mode is sent (applyChangeMode) only in
// capture mode 1. False when a value is out of range or the change mode could
// not be sent; action is then None.
bool readControlRequests(ControlMemory& memory, const ControlRequests& requests,
                         const std::function<bool()>& applyChangeMode, CaptureAction& action);

} // namespace skyplan
