// The state machine of a real component, driven by rtctl through the
// execution context: transitions, failures into error, onError per period,
// reset back to inactive.
#include "ProbeHarness.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace skyplan::test {
namespace {

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { probe = startProbe(probeArgs(ns)); }
    void TearDown() override
    {
        // Whatever the test did, the actions ran on the context's thread.
        EXPECT_EQ(probe->count("off the execution context's thread"), 0) << probe->describe();
    }

    CommandResult rtctl(const std::vector<std::string>& args)
    {
        return runRtctl(ns.address(), args);
    }

    std::string state()
    {
        CommandResult r = rtctl({"state", "RuntimeProbe0"});
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        return r.out;
    }

    void setFailMode(int mode)
    {
        CommandResult r = rtctl({"call", "RuntimeProbe0:ProbeControl", "probe", "SetFailMode",
                                 std::to_string(mode), "--idl", kProbeIdl});
        ASSERT_EQ(r.exitCode, 0) << r.describe();
    }

    std::string cycles()
    {
        CommandResult r =
            rtctl({"call", "RuntimeProbe0:ProbeControl", "probe", "GetCycles", "--idl", kProbeIdl});
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        return r.out;
    }

    NamingService ns;
    std::unique_ptr<Process> probe;
};

TEST_F(Lifecycle, ActivateAndDeactivateRunTheirActionsOnce)
{
    EXPECT_EQ(state(), "INACTIVE\n");
    ASSERT_EQ(rtctl({"activate", "RuntimeProbe0"}).exitCode, 0);
    EXPECT_EQ(state(), "ACTIVE\n");
    ASSERT_TRUE(probe->waitForOutput("RuntimeProbe0 cycle gain=1")) << probe->describe();

    CommandResult again = rtctl({"activate", "RuntimeProbe0"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("PRECONDITION_NOT_MET"), std::string::npos) << again.describe();

    ASSERT_EQ(rtctl({"deactivate", "RuntimeProbe0"}).exitCode, 0);
    EXPECT_EQ(state(), "INACTIVE\n");
    EXPECT_EQ(probe->count("RuntimeProbe0 onActivated"), 1);
    EXPECT_EQ(probe->count("RuntimeProbe0 onDeactivated"), 1);
    EXPECT_EQ(probe->count("onAborting"), 0);

    // Reset is for components in error only.
    CommandResult reset = rtctl({"reset", "RuntimeProbe0"});
    EXPECT_EQ(reset.exitCode, 1) << reset.describe();
    EXPECT_NE(reset.err.find("PRECONDITION_NOT_MET"), std::string::npos) << reset.describe();
    EXPECT_EQ(probe->count("onReset"), 0);
}

TEST_F(Lifecycle, FailuresGoThroughAbortingToErrorAndResetRecovers)
{
    struct Case {
        int mode;
        bool activationFails;
        const char* runtimeLine; // what the runtime says about it, "" for a plain RTC_ERROR
    } cases[] = {
        {1, false, ""},
        {2, false,
         "RuntimeProbe0: onExecute threw an exception (execute exploded); counted as RTC_ERROR"},
        {3, true, ""},
        {4, true,
         "RuntimeProbe0: onActivated threw an exception (activation exploded); counted as "
         "RTC_ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("fail mode " + std::to_string(c.mode));
        setFailMode(c.mode);
        int aborting = probe->count("RuntimeProbe0 onAborting");
        int errors = probe->count("RuntimeProbe0 onError");

        CommandResult activate = rtctl({"activate", "RuntimeProbe0"});
        EXPECT_EQ(activate.exitCode, c.activationFails ? 1 : 0) << activate.describe();
        ASSERT_TRUE(probe->waitForCount("RuntimeProbe0 onAborting", aborting + 1))
            << probe->describe();
        EXPECT_EQ(state(), "ERROR\n");

        // In error the context calls onError every period and onExecute never.
        std::string cyclesInError = cycles();
        ASSERT_TRUE(probe->waitForCount("RuntimeProbe0 onError", errors + 3)) << probe->describe();
        EXPECT_EQ(cycles(), cyclesInError);
        EXPECT_EQ(probe->count("RuntimeProbe0 onAborting"), aborting + 1);
        if (*c.runtimeLine) {
            EXPECT_EQ(probe->count(c.runtimeLine), 1) << probe->describe();
        }

        setFailMode(0);
        int resets = probe->count("RuntimeProbe0 onReset");
        ASSERT_EQ(rtctl({"reset", "RuntimeProbe0"}).exitCode, 0);
        EXPECT_EQ(probe->count("RuntimeProbe0 onReset"), resets + 1);
        EXPECT_EQ(state(), "INACTIVE\n");
    }
    // The exceptions ended no process: it still answers and activates.
    ASSERT_EQ(rtctl({"activate", "RuntimeProbe0"}).exitCode, 0);
    EXPECT_EQ(state(), "ACTIVE\n");
}

TEST_F(Lifecycle, AnIdleComponentRestsUntilWokenWhileErrorsKeepTheTicks)
{
    // Every cycle says it found nothing to do: the 50 Hz ticks pause, and
    // only the idle tick (once a second) comes without a wake.
    ASSERT_EQ(rtctl({"conf", "RuntimeProbe0", "set", "idle", "1"}).exitCode, 0);
    ASSERT_EQ(rtctl({"activate", "RuntimeProbe0"}).exitCode, 0);
    ASSERT_TRUE(probe->waitForOutput("RuntimeProbe0 cycle")) << probe->describe();
    const int rested = std::stoi(cycles());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LE(std::stoi(cycles()) - rested, 3);

    // A control call wakes the cycle, which then fails; in error the ticks
    // come every period again (about 50 in a second, not one).
    setFailMode(1);
    ASSERT_TRUE(probe->waitForCount("RuntimeProbe0 onAborting", 1)) << probe->describe();
    EXPECT_EQ(state(), "ERROR\n");
    const int errors = probe->count("RuntimeProbe0 onError");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_GE(probe->count("RuntimeProbe0 onError") - errors, 10);

    // Back to active after a reset: resting again.
    setFailMode(0);
    ASSERT_EQ(rtctl({"reset", "RuntimeProbe0"}).exitCode, 0);
    ASSERT_EQ(rtctl({"activate", "RuntimeProbe0"}).exitCode, 0);
    EXPECT_EQ(state(), "ACTIVE\n");
    const int again = std::stoi(cycles());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LE(std::stoi(cycles()) - again, 3);
}

TEST_F(Lifecycle, ResetRequestedFromOnErrorRunsAfterIt)
{
    // The component resets itself through its own execution context from
    // inside onError: the request must neither deadlock nor run re-entrantly.
    ASSERT_EQ(rtctl({"conf", "RuntimeProbe0", "set", "self_reset", "1"}).exitCode, 0);
    setFailMode(1);
    ASSERT_EQ(rtctl({"activate", "RuntimeProbe0"}).exitCode, 0);
    ASSERT_TRUE(probe->waitForOutput("RuntimeProbe0 onReset")) << probe->describe();
    EXPECT_EQ(state(), "INACTIVE\n");
    std::string out = probe->stdoutText();
    std::size_t error = out.find("RuntimeProbe0 onError");
    std::size_t accepted = out.find("RuntimeProbe0 self reset 0"); // RTC_OK
    std::size_t reset = out.find("RuntimeProbe0 onReset");
    ASSERT_NE(accepted, std::string::npos) << out;
    EXPECT_LT(error, accepted);
    EXPECT_LT(accepted, reset);
    EXPECT_EQ(probe->count("RuntimeProbe0 onError"), 1);
}

TEST_F(Lifecycle, TerminationDeactivatesFinalizesAndExitsZero)
{
    ASSERT_EQ(rtctl({"activate", "RuntimeProbe0"}).exitCode, 0);
    ASSERT_TRUE(probe->signal(SIGTERM));
    ASSERT_TRUE(probe->waitExit()) << probe->describe();
    EXPECT_EQ(probe->exitCode(), 0) << probe->describe();
    std::string out = probe->stdoutText();
    std::size_t deactivated = out.find("RuntimeProbe0 onDeactivated");
    std::size_t shutdown = out.find("RuntimeProbe0 onShutdown");
    std::size_t finalized = out.find("RuntimeProbe0 onFinalize");
    ASSERT_NE(finalized, std::string::npos) << out;
    EXPECT_LT(deactivated, shutdown) << out;
    EXPECT_LT(shutdown, finalized) << out;
}

TEST(LifecycleSettings, PreactivationActivatesAtStart)
{
    NamingService ns;
    auto probe = startProbe(
        probeArgs(ns, {"-o", "manager.components.preactivation:RuntimeProbe0, Missing0"}));
    // Preactivation follows the creation of the components.
    EXPECT_TRUE(probe->waitForOutput("preactivation: no component Missing0")) << probe->describe();
    EXPECT_EQ(probe->count("RuntimeProbe0 onActivated"), 1) << probe->describe();
    EXPECT_EQ(runRtctl(ns.address(), {"state", "RuntimeProbe0"}).out, "ACTIVE\n");
}

} // namespace
} // namespace skyplan::test
