// The RT-component state machine of one component in one execution
// context, without threads or ORB: the execution context calls it on its
// own thread, one call at a time.
//
//   INACTIVE --activate--> onActivated --ok--> ACTIVE
//                                      --fail--> onAborting --> ERROR
//   ACTIVE   --cycle--> onExecute, onStateUpdate --fail--> onAborting --> ERROR
//   ACTIVE   --deactivate--> onDeactivated --> INACTIVE (ERROR on failure)
//   ERROR    --cycle--> onError
//   ERROR    --reset--> onReset --ok--> INACTIVE (stays ERROR on failure)
#pragma once

#include <rtm/idl/RTCSkel.h>

#include <atomic>

namespace RTC {

enum class LifecycleAction {
    Startup,
    Shutdown,
    Activated,
    Deactivated,
    Execute,
    StateUpdate,
    Aborting,
    Error,
    Reset,
    RateChanged,
};

const char* actionName(LifecycleAction action);

// What the state machine calls; implementations turn exceptions into RTC_ERROR.
class LifecycleTarget {
public:
    virtual ~LifecycleTarget() = default;
    virtual ReturnCode_t runAction(LifecycleAction action, ExecutionContextHandle_t ec_id) = 0;
};

class LifecycleStateMachine {
public:
    LifecycleStateMachine(LifecycleTarget& target, ExecutionContextHandle_t ec_id);

    // Safe to read from any thread.
    LifeCycleState state() const { return m_state.load(); }

    // The context starts: the component becomes INACTIVE (onStartup runs).
    void startup();
    // The context stops: an active component is deactivated, onShutdown runs.
    void shutdown();

    // PRECONDITION_NOT_MET from the wrong state; RTC_ERROR when the action
    // failed (the component is then in ERROR, or stays there for reset).
    ReturnCode_t activate();
    ReturnCode_t deactivate();
    ReturnCode_t reset();

    // One period: onExecute and onStateUpdate while ACTIVE, onError while ERROR.
    void cycle();
    void rateChanged();

private:
    void enterError();

    LifecycleTarget& m_target;
    ExecutionContextHandle_t m_ecId;
    std::atomic<LifeCycleState> m_state{CREATED_STATE};
};

} // namespace RTC
