// Each program ends on SIGTERM and on rtctl exit whatever its peer does:
// stopped (SIGSTOP), killed, or behind a dropped link. The test's bound is
// a generous 10 s; the 2 s target is the stop benchmark's.
#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "StopRig.h"

#include <client/Client.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace skyplan::test {
namespace {

struct StopRow {
    const StopPair* pair;
    PeerFault fault;
    StopBy stop;
};

std::vector<StopRow> allRows()
{
    std::vector<StopRow> rows;
    for (const StopPair& pair : kStopPairs)
        for (PeerFault fault : {PeerFault::Stopped, PeerFault::Killed, PeerFault::DroppedLink})
            for (StopBy stop : {StopBy::Sigterm, StopBy::RtctlExit})
                rows.push_back({&pair, fault, stop});
    return rows;
}

std::string networkProblem; // "" once the test has a network of its own

class StopsWithAPeerDown : public ::testing::TestWithParam<StopRow> {
protected:
    static void SetUpTestSuite()
    {
        if (!enterOwnNetwork(networkProblem) && networkProblem.empty())
            networkProblem = "no network namespace";
    }
};

TEST_P(StopsWithAPeerDown, TheProgramEndsFinalizedAndUnbound)
{
    const StopRow& row = GetParam();
    if (row.fault == PeerFault::DroppedLink && !networkProblem.empty())
        GTEST_SKIP() << "dropped link not tried: " << networkProblem;
    NamingService ns;
    StopOutcome outcome = runStopCase(ns, *row.pair, row.fault, row.stop);
    ASSERT_TRUE(outcome.problem.empty()) << outcome.problem;
    ASSERT_TRUE(outcome.ended) << row.pair->instance << " still running 10 s after "
                               << stopName(row.stop) << "\n"
                               << outcome.log;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
    EXPECT_TRUE(outcome.finalized) << outcome.log;
    EXPECT_TRUE(outcome.unbound) << row.pair->instance << " still named after it ended";
    EXPECT_EQ(outcome.log.find("stop not done"), std::string::npos) << outcome.log;
    std::printf("%s, %s, %s: ended in %.3f s\n", row.pair->instance, faultName(row.fault),
                stopName(row.stop), outcome.seconds);
}

std::string rowName(const ::testing::TestParamInfo<StopRow>& info)
{
    const char* faults[] = {"Running", "Stopped", "Killed", "DroppedLink"};
    return std::string(info.param.pair->instance) + "_Peer" +
        faults[static_cast<int>(info.param.fault)] + "_" +
        (info.param.stop == StopBy::Sigterm ? "Sigterm" : "RtctlExit");
}

INSTANTIATE_TEST_SUITE_P(Table, StopsWithAPeerDown, ::testing::ValuesIn(allRows()), rowName);

std::unique_ptr<Process> startComponent(const NamingService& ns, const char* binary,
                                        const char* instance)
{
    std::vector<std::string> args = ns.componentArgs();
    args.insert(args.end(), {"-o", "corba.endpoints:127.0.0.1:"});
    auto process = std::make_unique<Process>(binPath(binary), args);
    EXPECT_TRUE(process->waitForOutput(std::string("[rtm] ") + instance + " created"))
        << process->describe();
    return process;
}

TEST(Stops, ASecondSigtermEndsAtOnceWithStatusOne)
{
    // The second signal has to land while the first stop waits on the
    // stopped peer (about 1 s); on a busy machine it may come too late, and
    // the program has then ended normally: tried again, up to three times.
    bool landed = false;
    for (int attempt = 0; attempt < 3 && !landed; ++attempt) {
        NamingService ns;
        auto composer = startComponent(ns, "SkyplanComposerComp", "SkyplanComposer0");
        auto capture = startComponent(ns, "OctograbComp", "Octograb0");
        CommandResult connect = runRtctl(
            ns.address(),
            {"connect", "Octograb0:MultiCaptureDataOut", "SkyplanComposer0:MultiCaptureDataIn"});
        ASSERT_EQ(connect.exitCode, 0) << connect.describe();
        composer->signal(SIGSTOP); // the first SIGTERM's stop waits on it
        capture->signal(SIGTERM);
        ASSERT_TRUE(capture->waitForOutput("shutting down"));
        const auto second = std::chrono::steady_clock::now();
        capture->signal(SIGTERM);
        ASSERT_TRUE(capture->waitExit(10s)) << capture->describe();
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - second).count();
        landed = capture->output().find("second signal during shutdown") != std::string::npos;
        if (landed) {
            EXPECT_EQ(capture->exitCode(), 1) << capture->describe();
            std::printf("second SIGTERM: ended %.3f s after it\n", took);
        } else {
            EXPECT_EQ(capture->exitCode(), 0) << capture->describe();
            std::printf("second SIGTERM came %.3f s before the end of the stop: too late\n", took);
        }
        composer->signal(SIGCONT);
    }
    EXPECT_TRUE(landed) << "the second SIGTERM never came during the stop";
}

TEST(Stops, AConnectThroughAStoppedPeerFailsWithinTheBoundAndLeavesTheProgramFree)
{
    NamingService ns;
    auto composer = startComponent(ns, "SkyplanComposerComp", "SkyplanComposer0");
    auto capture = startComponent(ns, "OctograbComp", "Octograb0");
    CORBA::ORB_var orb = client::initToolOrb();
    client::Client tool(orb, ns.address());
    RTC::RTObject_var owner;
    RTC::PortService_var writer = tool.resolvePort("Octograb0:MultiCaptureDataOut", owner.out());
    RTC::PortService_var reader =
        tool.resolvePort("SkyplanComposer0:MultiCaptureDataIn", owner.out());
    // The writer is first in the list, so its notify_connect calls the reader's.
    RTC::ConnectorProfile profile;
    profile.name = "through-a-stopped-peer";
    profile.connector_id = "";
    profile.ports.length(2);
    profile.ports[0] = RTC::PortService::_duplicate(writer);
    profile.ports[1] = RTC::PortService::_duplicate(reader);
    const char* properties[][2] = {{"dataport.interface_type", "corba_cdr"},
                                   {"dataport.dataflow_type", "push"},
                                   {"dataport.subscription_type", "flush"},
                                   {"dataport.data_type", "IDL:RTC/MultiCameraImages:1.0"}};
    profile.properties.length(4);
    for (CORBA::ULong i = 0; i < 4; ++i) {
        profile.properties[i].name = properties[i][0];
        profile.properties[i].value <<= properties[i][1];
    }
    composer->signal(SIGSTOP);
    omniORB::setClientCallTimeout(writer, 10000);
    const auto asked = std::chrono::steady_clock::now();
    RTC::ReturnCode_t result = RTC::RTC_OK;
    std::string raised;
    try {
        result = writer->connect(profile);
    } catch (const CORBA::Exception& e) {
        raised = e._name();
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_TRUE(!raised.empty() || result != RTC::RTC_OK)
        << "connect through a stopped reader succeeded";
    EXPECT_TRUE(raised.empty()) << "the capture did not answer within 10 s (" << raised << ")";
    std::printf("connect through a stopped peer: refused after %.3f s\n", took);
    // Its ORB threads are free: it answers and stops as usual.
    EXPECT_EQ(runRtctl(ns.address(), {"state", "Octograb0"}, 10s).out, "INACTIVE\n");
    capture->signal(SIGTERM);
    ASSERT_TRUE(capture->waitExit(10s)) << capture->describe();
    EXPECT_EQ(capture->exitCode(), 0) << capture->describe();
    composer->signal(SIGCONT);
    orb->destroy();
}

} // namespace
} // namespace skyplan::test
