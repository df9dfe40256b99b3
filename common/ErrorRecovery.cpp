#include "ErrorRecovery.h"

#include <coil/Async.h>

namespace skyplan {

void activator::operator()(RTC::RTObject_impl* component)
{
    // The gate counted this task when it was started (ErrorRecovery::onReset),
    // so the component outlives the activate call.
    if (m_gate->sleepUnlessClosed(ErrorRecovery::activationDelayMs))
        component->activate(m_ecId);
    m_gate->leave();
}

RTC::ReturnCode_t ErrorRecovery::onError(RTC::UniqueId ec_id, std::int32_t resetRequest)
{
    if (!m_rules.onError(resetRequest))
        return RTC::RTC_OK;
    // Taken before the reset, in case the context runs onReset at once.
    const std::uint32_t count = m_rules.retryCount();
    try {
        RTC::ExecutionContext_var context = m_component.get_context(ec_id);
        if (!CORBA::is_nil(context)) {
            RTC::RTObject_var self = m_component.getObjRef();
            context->reset_component(self.in());
        }
    } catch (const CORBA::Exception&) {
        // A failed reset is not detected: the component stays in the error state.
    }
    m_console.message() << "Recovery Reset Retry Count = " << count;
    return RTC::RTC_OK;
}

RTC::ReturnCode_t ErrorRecovery::onReset(RTC::UniqueId ec_id)
{
    if (m_rules.onReset() && m_gate.enter()) {
        auto* task = coil::AsyncInvoker(&m_component, activator(ec_id, m_gate), true);
        task->invoke();
    }
    return RTC::RTC_OK;
}

} // namespace skyplan
