#include "ComposerControl.h"

namespace skyplan {

ControlDecision decideCycle(ComposerControlState& state, std::int32_t composeMode,
                            std::int32_t captureMode, std::int32_t trigger)
{
    ControlDecision decision;
    const auto c = static_cast<std::uint32_t>(composeMode);
    const auto m = static_cast<std::uint32_t>(captureMode);
    const auto t = static_cast<std::uint32_t>(trigger);
    // Compared as unsigned numbers, so negative values fail as well.
    if (c >= 2 || m >= 2 || t >= 2) {
        decision.ok = false;
        return decision;
    }
    state.m_composeMode = composeMode;
    state.m_captureMode = captureMode;

    // Capture mode 1 treats the trigger as a switch, capture mode 0 as an edge.
    bool decide = state.m_captureMode == 1;
    if (trigger != state.m_captureTrigger) {
        state.m_captureTrigger = trigger;
        decide = true;
    }
    if (decide && state.m_composeMode == 1)
        decision.action = captureActionFor(t, m);

    if (decision.action == CaptureAction::Snapshot) {
        // Consumed before the cycle looks at its input.
        decision.consumeTrigger = true;
        state.m_captureTrigger = 0;
    }
    return decision;
}

} // namespace skyplan
