// The three programs find their names again when the naming service comes
// back empty: each checks its names every naming.update.interval.
#include "Commands.h"
#include "NamingService.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <thread>

namespace skyplan::test {
namespace {

struct Program {
    const char* binary;
    const char* instance;
};
const Program programs[] = {
    {"OctograbComp", "Octograb0"},
    {"SkyplanComposerComp", "SkyplanComposer0"},
    {"SkyplanImageViewerComp", "SkyplanImageViewer0"},
};

TEST(NamesComeBack, AllThreeComponentsAreFoundByNameAfterTheNamingServiceRestartsEmpty)
{
    NamingService ns;
    std::vector<std::unique_ptr<Process>> running;
    for (const Program& program : programs) {
        std::vector<std::string> args = ns.componentArgs();
        for (const char* option : {"corba.endpoints:127.0.0.1:", "exec_cxt.periodic.rate:20",
                                   "naming.update.interval:1"})
            args.insert(args.end(), {"-o", option});
        running.push_back(std::make_unique<Process>(binPath(program.binary), args));
        ASSERT_TRUE(
            running.back()->waitForOutput(std::string("[rtm] ") + program.instance + " created"))
            << running.back()->describe();
    }
    for (const Program& program : programs)
        ASSERT_EQ(runRtctl(ns.address(), {"state", program.instance}).out, "INACTIVE\n")
            << program.instance;

    ns.restartEmpty();
    const auto restarted = std::chrono::steady_clock::now();
    // The interval (1 s) plus 2 s.
    const auto deadline = restarted + std::chrono::seconds(3);
    for (std::size_t i = 0; i < running.size(); ++i) {
        bool found = false;
        while (!found && std::chrono::steady_clock::now() < deadline) {
            found = runRtctl(ns.address(), {"state", programs[i].instance}, 5s).out == "INACTIVE\n";
            if (!found)
                std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(found) << programs[i].instance << " not found by name 3 s after the restart\n"
                           << running[i]->describe();
    }
    // One line each, and no more once the names are back.
    std::this_thread::sleep_for(1500ms);
    for (std::size_t i = 0; i < running.size(); ++i) {
        EXPECT_EQ(running[i]->count(std::string(programs[i].instance) + " registered again as"), 1)
            << running[i]->describe();
        EXPECT_TRUE(running[i]->running()) << running[i]->describe();
    }
}

// Within one interval of the naming service's return, whether or not a
// check fell into the outage (a check that finds the service gone is tried
// again a second later, not an interval later).
TEST(NamesComeBack, WithinOneIntervalOfTheServicesReturnAfterShortAndLongOutages)
{
    NamingService ns;
    std::vector<std::string> args = ns.componentArgs();
    for (const char* option : {"corba.endpoints:127.0.0.1:", "naming.update.interval:4"})
        args.insert(args.end(), {"-o", option});
    Process composer(binPath("SkyplanComposerComp"), args);
    ASSERT_TRUE(composer.waitForOutput("[rtm] SkyplanComposer0 created")) << composer.describe();
    struct Outage {
        const char* what;
        std::chrono::milliseconds length;
    };
    for (const Outage& outage : {Outage{"short", 1500ms}, Outage{"longer than the interval", 6s}}) {
        SCOPED_TRACE(outage.what);
        ns.stop();
        std::this_thread::sleep_for(outage.length);
        ns.restartEmpty();
        const auto back = std::chrono::steady_clock::now();
        bool found = false;
        double took = 0;
        // The interval (4 s) and a margin of one.
        while (!found && std::chrono::steady_clock::now() < back + 5s) {
            found = runRtctl(ns.address(), {"state", "SkyplanComposer0"}, 5s).out == "INACTIVE\n";
            took = std::chrono::duration<double>(std::chrono::steady_clock::now() - back).count();
            if (!found)
                std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(found) << "not named again 5 s after the service came back\n"
                           << composer.describe();
        std::printf("%s outage: named again %.2f s after the service came back\n", outage.what,
                    took);
    }
}

} // namespace
} // namespace skyplan::test
