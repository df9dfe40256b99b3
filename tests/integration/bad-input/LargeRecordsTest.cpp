// Memory that comes back: after ten large records among ordinary ones the composer holds that storage no longer than it is used. Reset (or
// deactivated), its resident size is back within 50 MB of what it was
// before them.
#include "BadInputPrograms.h"

#include <cstdio>
#include <fstream>

using namespace bad_input;

namespace {

// Resident size in MB, from /proc.
double residentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

class LargeRecords : public ::testing::Test {
protected:
    NamingService ns;
    TempDir inputs{"inputs"};
};

TEST_F(LargeRecords, StorageTheyGrewIsReleasedAtDeactivation)
{
    // Eight 1280 x 720 frames: a record of 22 MB, twelve times the usual
    // one (61 MB records show the same, but on a busy machine a record that
    // large takes longer than the stall bound and is skipped).
    const Frames large(inputs, "large", 21, cv::Size(1280, 720));
    Program composer(ns, "SkyplanComposerComp", "SkyplanComposer0", {});
    composer.call("SkyplanControlServ", "SkyplanComposeMode", "SetSkyplanComposeMode", "1");
    composer.call("SkyplanControlServ", "SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", "1");
    ASSERT_EQ(composer.rtctl({"activate", composer.instance()}).exitCode, 0);
    // Ordinary records first: the ones the port is used to.
    const Frames ordinary(inputs, "ordinary", 20);
    std::vector<std::string> usual = {"inject", composer.port("MultiCaptureDataIn"), "--count", "3",
                                      "--images"};
    usual.insert(usual.end(), ordinary.files.begin(), ordinary.files.end());
    ASSERT_EQ(composer.rtctl(usual).exitCode, 0);
    std::this_thread::sleep_for(500ms);
    const double before = residentMb(composer.process().pid());

    std::vector<std::string> inject = {
        "inject", composer.port("MultiCaptureDataIn"), "--count", "10", "--rate", "5", "--images"};
    inject.insert(inject.end(), large.files.begin(), large.files.end());
    // A record this size may take the reader longer than the stall bound,
    // and on a busy machine every one may be skipped: sent again then.
    double during = before;
    for (int attempt = 0; attempt < 5 && during < before + 100; ++attempt) {
        composer.rtctl(inject);
        std::this_thread::sleep_for(1s);
        during = residentMb(composer.process().pid());
    }

    // Records this size fail the composition; whatever state it is in, it
    // is deactivated or reset and activated again.
    if (composer.state() == "ERROR")
        composer.rtctl({"reset", composer.instance()});
    else
        composer.rtctl({"deactivate", composer.instance()});
    std::this_thread::sleep_for(500ms);
    const double after = residentMb(composer.process().pid());
    std::printf("composer resident size: %.0f MB before, %.0f MB after ten 22 MB records, "
                "%.0f MB once deactivated\n",
                before, during, after);
    EXPECT_GT(during, before + 100) << "the records did not reach the composer";
    EXPECT_LT(after, before + 50) << composer.process().describe();
}

} // namespace
