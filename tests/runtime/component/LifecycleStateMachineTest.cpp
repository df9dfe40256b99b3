#include "component/LifecycleStateMachine.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using RTC::LifecycleAction;

// Records the actions it is asked to run; the ones in failing return RTC_ERROR.
class ScriptedComponent : public RTC::LifecycleTarget {
public:
    RTC::ReturnCode_t runAction(LifecycleAction action, RTC::ExecutionContextHandle_t id) override
    {
        calls.push_back(RTC::actionName(action));
        lastId = id;
        return failing.count(action) ? RTC::RTC_ERROR : RTC::RTC_OK;
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    std::vector<std::string> calls;
    std::set<LifecycleAction> failing;
    RTC::ExecutionContextHandle_t lastId = 99;
};

using Calls = std::vector<std::string>;

class StateMachine : public ::testing::Test {
protected:
    ScriptedComponent component;
    RTC::LifecycleStateMachine machine{component, 0};

    void SetUp() override
    {
        machine.startup();
        ASSERT_EQ(component.take(), Calls{"onStartup"});
        ASSERT_EQ(machine.state(), RTC::INACTIVE_STATE);
    }
    void toError()
    {
        component.failing = {LifecycleAction::Execute};
        ASSERT_EQ(machine.activate(), RTC::RTC_OK);
        machine.cycle();
        component.failing.clear();
        component.take();
        ASSERT_EQ(machine.state(), RTC::ERROR_STATE);
    }
};

TEST_F(StateMachine, ActivateExecuteDeactivate)
{
    EXPECT_EQ(machine.activate(), RTC::RTC_OK);
    machine.cycle();
    machine.cycle();
    EXPECT_EQ(machine.deactivate(), RTC::RTC_OK);
    machine.cycle(); // inactive: nothing runs
    EXPECT_EQ(component.take(),
              (Calls{"onActivated", "onExecute", "onStateUpdate", "onExecute", "onStateUpdate",
                     "onDeactivated"}));
    EXPECT_EQ(machine.state(), RTC::INACTIVE_STATE);
    EXPECT_EQ(component.lastId, 0u);
}

TEST_F(StateMachine, TransitionsOnlyFromTheirState)
{
    EXPECT_EQ(machine.deactivate(), RTC::PRECONDITION_NOT_MET);
    EXPECT_EQ(machine.reset(), RTC::PRECONDITION_NOT_MET);
    ASSERT_EQ(machine.activate(), RTC::RTC_OK);
    EXPECT_EQ(machine.activate(), RTC::PRECONDITION_NOT_MET);
    EXPECT_EQ(machine.reset(), RTC::PRECONDITION_NOT_MET);
    EXPECT_EQ(component.take(), Calls{"onActivated"});
}

TEST_F(StateMachine, FailuresLeadThroughAbortingIntoError)
{
    struct Case {
        LifecycleAction failing;
        Calls expected;
    } cases[] = {
        {LifecycleAction::Activated, {"onActivated", "onAborting"}},
        {LifecycleAction::Execute, {"onActivated", "onExecute", "onAborting"}},
        {LifecycleAction::StateUpdate, {"onActivated", "onExecute", "onStateUpdate", "onAborting"}},
        {LifecycleAction::Deactivated,
         {"onActivated", "onExecute", "onStateUpdate", "onDeactivated", "onAborting"}},
    };
    for (const auto& c : cases) {
        ScriptedComponent fresh;
        RTC::LifecycleStateMachine sm(fresh, 0);
        sm.startup();
        fresh.take();
        fresh.failing = {c.failing};
        sm.activate();
        if (sm.state() == RTC::ACTIVE_STATE)
            sm.cycle();
        if (sm.state() == RTC::ACTIVE_STATE)
            sm.deactivate();
        EXPECT_EQ(fresh.take(), c.expected) << RTC::actionName(c.failing);
        EXPECT_EQ(sm.state(), RTC::ERROR_STATE) << RTC::actionName(c.failing);
    }
}

TEST_F(StateMachine, ErrorRunsOnErrorEveryPeriodUntilReset)
{
    toError();
    machine.cycle();
    machine.cycle();
    machine.cycle();
    EXPECT_EQ(component.take(), (Calls{"onError", "onError", "onError"}));
    EXPECT_EQ(machine.activate(), RTC::PRECONDITION_NOT_MET);
    EXPECT_EQ(machine.reset(), RTC::RTC_OK);
    EXPECT_EQ(machine.state(), RTC::INACTIVE_STATE);
    EXPECT_EQ(component.take(), Calls{"onReset"});
    EXPECT_EQ(machine.activate(), RTC::RTC_OK);
}

TEST_F(StateMachine, FailedResetStaysInError)
{
    toError();
    component.failing = {LifecycleAction::Reset};
    EXPECT_EQ(machine.reset(), RTC::RTC_ERROR);
    EXPECT_EQ(machine.state(), RTC::ERROR_STATE);
}

TEST_F(StateMachine, ShutdownDeactivatesAnActiveComponent)
{
    ASSERT_EQ(machine.activate(), RTC::RTC_OK);
    component.take();
    machine.shutdown();
    EXPECT_EQ(component.take(), (Calls{"onDeactivated", "onShutdown"}));
    EXPECT_EQ(machine.state(), RTC::CREATED_STATE);
    machine.shutdown();
    EXPECT_TRUE(component.take().empty());
}

} // namespace
