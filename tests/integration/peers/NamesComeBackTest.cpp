// The three programs find their names again when the naming service comes
// back empty: each checks its names every naming.update.interval.
#include "Commands.h"
#include "NamingService.h"
#include "Process.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace skyplan::test
