// The rules of recovery from the error state by a self-requested reset.
//
// A component in the error state resets itself when its reset request is 1,
// and is activated again after the reset, at most five times in a row. A
// completed execute cycle restores the full budget; so does a reset from
// outside after the component declined to recover.
#pragma once

#include <cstdint>

namespace skyplan {

class RecoveryRules {
public:
    static constexpr std::uint32_t retryLimit = 5;

    // The error action: stores the reset request and tells whether the
    // component should ask its execution context to reset it now.
    bool onError(std::int32_t resetRequest);

    // The reset action: tells whether an activation is to follow.
    bool onReset();

    // An execute cycle has completed.
    void cycleCompleted() { m_retryCount = 1; }

    // The number of the next automatic recovery (1 to 6).
    std::uint32_t retryCount() const { return m_retryCount; }

private:
    std::uint32_t m_retryCount = 1;
    std::int32_t m_resetRequest = 0;
    bool m_recoveryDeclined = false;
};

} // namespace skyplan
