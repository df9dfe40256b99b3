// The composer's control state machine, apart from the servants.
//
// Every execute cycle reads the compose mode, the capture mode and the
// trigger once and turns them into the cycle's action. The state holds the
// values seen in the last cycle.
#pragma once

#include "CaptureAction.h"

#include <cstdint>

namespace skyplan {

struct ComposerControlState {
    std::int32_t m_composeMode = 0;
    std::int32_t m_captureMode = 1;
    std::int32_t m_captureTrigger = 0;
};

struct ControlDecision {
    bool ok = true; // false: a value of 2 or more
    CaptureAction action = CaptureAction::None;
    bool consumeTrigger = false; // set the trigger servant back to 0
};

// composeMode, captureMode and trigger are the servants' values in this cycle.
ControlDecision decideCycle(ComposerControlState& state, std::int32_t composeMode,
                            std::int32_t captureMode, std::int32_t trigger);

} // namespace skyplan
