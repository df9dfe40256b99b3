// No segment of ours stays in /dev/shm whatever moment a process is killed:
// relays connected by shared_memory, a reader and a writer each killed -9
// at a random moment of connecting, streaming or disconnecting, 100 kills.
// The test has a /dev/shm of its own (a mount namespace), so every file of
// ours there is counted. A reader killed before its writer mapped the
// segment leaves the name; the next segment made on the host removes it.
#include "RelayPrograms.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

using namespace skyplan::test;

namespace {

std::string namespaceProblem;

int segmentsInDevShm()
{
    int count = 0;
    for (const std::string& name : filesIn("/dev/shm"))
        count += name.compare(0, 8, "rtm-shm-") == 0;
    return count;
}

class SharedMemoryKills : public RelayPrograms {
protected:
    static void SetUpTestSuite()
    {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=2g") != 0)
            namespaceProblem = std::string("cannot give the test a /dev/shm of its own (") +
                std::strerror(errno) + "); needs root";
    }
};

TEST_F(SharedMemoryKills, NoSegmentStaysAfterAHundredKillsAtRandomMoments)
{
    if (!namespaceProblem.empty())
        GTEST_SKIP() << namespaceProblem;
    ASSERT_EQ(segmentsInDevShm(), 0);
    std::mt19937 random(20261231);
    std::uniform_int_distribution<int> moment(0, 900);
    int kills = 0, connected = 0;
    for (int round = 0; kills < 100; ++round) {
        Process& writer = startRelay("source", "writer", 100);
        Process& reader = startRelay("relay", "reader", 100);
        rtctl({"activate", path("writer")});
        ProcessOptions options;
        options.logName = "connect" + std::to_string(round);
        Process connect(binPath("rtctl"),
                        {"--ns", m_ns.address(), "connect", path("writer") + ":imageOut",
                         path("reader") + ":imageIn", "--property",
                         "dataport.interface_type=shared_memory"},
                        options);
        // Connecting for the first few hundred ms, then streaming; from
        // 600 ms a disconnect runs.
        const int first = moment(random), second = moment(random);
        Process* victims[2] = {&reader, &writer};
        if (round % 2 == 1)
            std::swap(victims[0], victims[1]);
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<Process> disconnect;
        for (int k = 0; k < 2; ++k) {
            const int at = k == 0 ? std::min(first, second) : std::max(first, second);
            while (std::chrono::steady_clock::now() < start + std::chrono::milliseconds(at)) {
                if (!disconnect &&
                    std::chrono::steady_clock::now() > start + std::chrono::milliseconds(600)) {
                    ProcessOptions quiet;
                    quiet.logName = "disconnect" + std::to_string(round);
                    disconnect = std::make_unique<Process>(
                        binPath("rtctl"),
                        std::vector<std::string>{"--ns", m_ns.address(), "disconnect",
                                                 path("writer") + ":imageOut",
                                                 path("reader") + ":imageIn"},
                        quiet);
                }
                std::this_thread::sleep_for(5ms);
            }
            victims[k]->signal(SIGKILL);
            victims[k]->waitExit(5s);
            ++kills;
        }
        connect.waitExit(10s);
        connected += connect.exitCode() == 0;
        if (disconnect)
            disconnect->waitExit(10s);
    }
    const int left_by_kills = segmentsInDevShm();
    EXPECT_GT(connected, 10) << "too few connections were made to mean anything";

    // The next segment made removes what the killed readers left.
    startRelay("source", "writer", 100);
    Process& reader = startRelay("relay", "reader", 100);
    rtctl({"activate", path("writer")});
    rtctl({"connect", path("writer") + ":imageOut", path("reader") + ":imageIn", "--property",
           "dataport.interface_type=shared_memory"});
    EXPECT_EQ(segmentsInDevShm(), 0) << "a mapped segment has no name left";
    reader.signal(SIGTERM);
    reader.waitExit(10s);
    std::printf("%d kills, %d connections made: %d segments left by killed readers, %d after the "
                "next connection\n",
                kills, connected, left_by_kills, segmentsInDevShm());
    EXPECT_EQ(segmentsInDevShm(), 0);
}

} // namespace
