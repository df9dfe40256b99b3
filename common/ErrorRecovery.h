// Error recovery of a component: the middleware glue around RecoveryRules.
//
// A component holds one ErrorRecovery, declared after its other members, and
// forwards its error and reset actions to it:
//
//   RTC::ReturnCode_t onError(RTC::UniqueId ec_id) override
//   { return m_recovery.onError(ec_id, m_Reset.GetReset()); }
//   RTC::ReturnCode_t onReset(RTC::UniqueId ec_id) override
//   { return m_recovery.onReset(ec_id); }
//
// and calls cycleCompleted() at the end of every execute cycle that completes.
#pragma once

#include "ActivationGate.h"
#include "Console.h"
#include "RecoveryRules.h"

#include <rtm/RTObject.h>

#include <cstdint>

namespace skyplan {

// The activation task's function object: after 100 ms it asks the execution
// context ec_id to activate the component again.
class activator {
public:
    activator(RTC::UniqueId ec_id, ActivationGate& gate)
        : m_ecId(ec_id)
        , m_gate(&gate)
    { }
    void operator()(RTC::RTObject_impl* component);

private:
    RTC::UniqueId m_ecId;
    ActivationGate* m_gate;
};

class ErrorRecovery {
public:
    static constexpr unsigned activationDelayMs = 100;

    explicit ErrorRecovery(RTC::RTObject_impl& component, Console& console = standardConsole())
        : m_component(component)
        , m_console(console)
    { }
    ~ErrorRecovery() { stop(); }
    ErrorRecovery(const ErrorRecovery&) = delete;
    ErrorRecovery& operator=(const ErrorRecovery&) = delete;

    // resetRequest is the value of the component's reset servant. Always RTC_OK.
    RTC::ReturnCode_t onError(RTC::UniqueId ec_id, std::int32_t resetRequest);
    // Always RTC_OK.
    RTC::ReturnCode_t onReset(RTC::UniqueId ec_id);

    void cycleCompleted() { m_rules.cycleCompleted(); }
    std::uint32_t retryCount() const { return m_rules.retryCount(); }

    // Call from onFinalize: no activation task runs after this returns.
    void stop() { m_gate.closeAndWait(); }

private:
    RTC::RTObject_impl& m_component;
    Console& m_console;
    RecoveryRules m_rules;
    ActivationGate m_gate;
};

} // namespace skyplan
