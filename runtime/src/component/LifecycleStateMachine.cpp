#include "component/LifecycleStateMachine.h"

namespace RTC {

const char* actionName(LifecycleAction action)
{
    switch (action) {
    case LifecycleAction::Startup:
        return "onStartup";
    case LifecycleAction::Shutdown:
        return "onShutdown";
    case LifecycleAction::Activated:
        return "onActivated";
    case LifecycleAction::Deactivated:
        return "onDeactivated";
    case LifecycleAction::Execute:
        return "onExecute";
    case LifecycleAction::StateUpdate:
        return "onStateUpdate";
    case LifecycleAction::Aborting:
        return "onAborting";
    case LifecycleAction::Error:
        return "onError";
    case LifecycleAction::Reset:
        return "onReset";
    case LifecycleAction::RateChanged:
        return "onRateChanged";
    }
    return "unknown action";
}

LifecycleStateMachine::LifecycleStateMachine(LifecycleTarget& target,
                                             ExecutionContextHandle_t ec_id)
    : m_target(target)
    , m_ecId(ec_id)
{ }

void LifecycleStateMachine::startup()
{
    if (m_state != CREATED_STATE)
        return;
    m_target.runAction(LifecycleAction::Startup, m_ecId);
    m_state = INACTIVE_STATE;
}

void LifecycleStateMachine::shutdown()
{
    if (m_state == CREATED_STATE)
        return;
    if (m_state == ACTIVE_STATE)
        deactivate();
    m_target.runAction(LifecycleAction::Shutdown, m_ecId);
    m_state = CREATED_STATE;
}

ReturnCode_t LifecycleStateMachine::activate()
{
    if (m_state != INACTIVE_STATE)
        return PRECONDITION_NOT_MET;
    if (m_target.runAction(LifecycleAction::Activated, m_ecId) != RTC_OK) {
        enterError();
        return RTC_ERROR;
    }
    m_state = ACTIVE_STATE;
    return RTC_OK;
}

ReturnCode_t LifecycleStateMachine::deactivate()
{
    if (m_state != ACTIVE_STATE)
        return PRECONDITION_NOT_MET;
    if (m_target.runAction(LifecycleAction::Deactivated, m_ecId) != RTC_OK) {
        enterError();
        return RTC_ERROR;
    }
    m_state = INACTIVE_STATE;
    return RTC_OK;
}

ReturnCode_t LifecycleStateMachine::reset()
{
    if (m_state != ERROR_STATE)
        return PRECONDITION_NOT_MET;
    if (m_target.runAction(LifecycleAction::Reset, m_ecId) != RTC_OK)
        return RTC_ERROR;
    m_state = INACTIVE_STATE;
    return RTC_OK;
}

void LifecycleStateMachine::cycle()
{
    switch (m_state.load()) {
    case ACTIVE_STATE:
        if (m_target.runAction(LifecycleAction::Execute, m_ecId) != RTC_OK ||
            m_target.runAction(LifecycleAction::StateUpdate, m_ecId) != RTC_OK)
            enterError();
        break;
    case ERROR_STATE:
        m_target.runAction(LifecycleAction::Error, m_ecId);
        break;
    default:
        break;
    }
}

void LifecycleStateMachine::rateChanged()
{
    if (m_state == ACTIVE_STATE &&
        m_target.runAction(LifecycleAction::RateChanged, m_ecId) != RTC_OK)
        enterError();
}

void LifecycleStateMachine::enterError()
{
    m_target.runAction(LifecycleAction::Aborting, m_ecId);
    m_state = ERROR_STATE;
}

} // namespace RTC
