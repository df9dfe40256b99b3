// shared_memory connections between processes: relay components and rtctl
// against a private omniNames on loopback, the records through a segment
// both processes map; and a reader with a /dev/shm of its own, which stands
// for another host.
#include "RelayPrograms.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <signal.h>

#include <string>
#include <thread>
#include <vector>

using namespace skyplan::test;

namespace {

const char kSharedMemory[] = "dataport.interface_type=shared_memory";
// Each put_shared the reader's ORB serves leaves one line.
const char kTraceCalls[] = "corba.args:-ORBtraceInvocations 1";
const char kSharedCallServed[] = "Dispatching remote call 'put_shared'";

// The source relay's image n holds the bytes n, n+1, n+2... in a row: every
// pixel is the first one plus three per pixel, channel by channel.
bool isNumberedImage(const cv::Mat& image)
{
    if (image.size() != cv::Size(8, 4) || image.type() != CV_8UC3)
        return false;
    const cv::Vec3b first = image.at<cv::Vec3b>(0, 0);
    for (int k = 0; k < 32; ++k)
        for (int c = 0; c < 3; ++c)
            if (image.at<cv::Vec3b>(k / 8, k % 8)[c] !=
                static_cast<unsigned char>(first[c] + 3 * k))
                return false;
    return true;
}

using SharedMemoryPrograms = RelayPrograms;

TEST_F(SharedMemoryPrograms,
       RecordsCrossBitExactAndFlowThroughTheSegmentAgainAfterTheReaderWasStopped)
{
    Process& writer = startRelay("source", "writer", 30);
    Process& reader = startRelay("relay", "reader", 200, {"-o", kTraceCalls});
    rtctl({"activate", path("writer")});
    rtctl({"activate", path("reader")});
    rtctl({"connect", path("writer") + ":imageOut", path("reader") + ":imageIn", "--property",
           kSharedMemory});

    // Both hops by shared memory: writer to reader, reader to rtctl dump.
    const std::string dir = m_work->file("relayed");
    CommandResult dump = rtctl({"dump", path("reader") + ":imageOut", "--out", dir, "--count", "5",
                                "--timeout", "20", "--property", kSharedMemory});
    const std::vector<std::string> files = filesIn(dir);
    ASSERT_EQ(5u, files.size()) << dump.describe();
    for (const std::string& file : files)
        EXPECT_TRUE(isNumberedImage(cv::imread(dir + "/" + file, cv::IMREAD_UNCHANGED))) << file;
    ASSERT_TRUE(reader.waitForOutput(kSharedCallServed)) << reader.describe();

    // Eight VGA frames, a 7.4 MB record, injected and dumped by shared memory.
    std::vector<cv::Mat> frames;
    std::vector<std::string> inject = {"inject", path("reader") + ":multiIn", "--property",
                                       kSharedMemory, "--images"};
    cv::RNG rng(8);
    for (int slot = 0; slot < 8; ++slot) {
        frames.emplace_back(slot == 2 ? cv::Size(33, 17) : cv::Size(640, 480), CV_8UC3);
        rng.fill(frames.back(), cv::RNG::UNIFORM, 0, 256);
        inject.push_back(m_work->file("frame_" + std::to_string(slot) + ".png"));
        cv::imwrite(inject.back(), frames.back());
    }
    const std::string multi_dir = m_work->file("multi");
    ProcessOptions dump_options;
    dump_options.logName = "multi_dump";
    Process multi_dump(binPath("rtctl"),
                       {"--ns", m_ns.address(), "dump", path("reader") + ":multiOut", "--out",
                        multi_dir, "--count", "1", "--timeout", "20", "--property", kSharedMemory},
                       dump_options);
    // The dump may connect after the first inject: inject until it has one.
    for (int attempt = 0; attempt < 100 && multi_dump.running(); ++attempt) {
        rtctl(inject);
        multi_dump.waitExit(200ms);
    }
    ASSERT_TRUE(multi_dump.waitExit(30s)) << multi_dump.describe();
    ASSERT_EQ(0, multi_dump.exitCode()) << multi_dump.describe();
    const std::vector<std::string> slots = filesIn(multi_dir);
    ASSERT_EQ(8u, slots.size());
    for (int slot = 0; slot < 8; ++slot) {
        const cv::Mat got = cv::imread(multi_dir + "/" + slots[slot], cv::IMREAD_UNCHANGED);
        EXPECT_TRUE(got.size() == frames[slot].size() &&
                    cv::norm(got, frames[slot], cv::NORM_INF) == 0)
            << slots[slot];
    }
    // A record goes whole only when the reader holds every slot, which a
    // reader that keeps up never does; a starved one may, now and then.
    EXPECT_LT(reader.count("Dispatching remote call 'put'"), reader.count(kSharedCallServed))
        << "records went whole";

    // Stopped far beyond the stall bound (0.1 s): the writer marks the
    // connection stalled and keeps it.
    ASSERT_TRUE(reader.signal(SIGSTOP));
    EXPECT_TRUE(writer.waitForOutput("stalled", 10s)) << writer.describe();
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(reader.signal(SIGCONT));
    EXPECT_TRUE(writer.waitForOutput("answers again", 10s)) << writer.describe();

    // Records flow again, through the segment.
    const int served = reader.count(kSharedCallServed);
    const unsigned long long before = statusCount(cat("reader"), "status.received");
    EXPECT_TRUE(waitForCount("reader", "status.received", before + 10, 10s));
    EXPECT_TRUE(reader.waitForCount(kSharedCallServed, served + 10, 10s)) << reader.describe();
    EXPECT_EQ(0, writer.count("dropped")) << writer.describe();
    EXPECT_EQ(0, writer.count("no room")) << writer.describe();
    EXPECT_NE(std::string::npos, cat("writer").find("status.state: ok"));
}

TEST_F(SharedMemoryPrograms, AReaderWithAnotherDevShmIsRefusedWithOneLineAndCorbaCdrStillConnects)
{
    const std::string shell = "mount -t tmpfs -o size=4m tmpfs /dev/shm && exec \"$0\" \"$@\"";
    CommandResult probe =
        runProgram("/usr/bin/unshare", {"-m", "sh", "-c", "mount -t tmpfs tmpfs /dev/shm"}, 10s);
    if (probe.exitCode != 0)
        GTEST_SKIP() << "cannot give a process a /dev/shm of its own: " << probe.describe();

    Process& writer = startRelay("source", "writer", 30);
    // The reader, as startRelayProcess starts it, under a /dev/shm of its own.
    ProcessOptions options;
    options.workDir = m_work->path();
    options.logName = "elsewhere";
    m_relays.push_back(std::make_unique<Process>(
        "/usr/bin/unshare",
        std::vector<std::string>{
            "-m", "sh", "-c", shell, binPath("dataport_relay"), "-o",
            "corba.nameservers:" + m_ns.address(), "-o", "corba.endpoints:127.0.0.1:", "-o",
            "naming.formats:elsewhere.host_cxt/%n.rtc", "-o", "conf.default.mode:relay"},
        options));
    Process& reader = *m_relays.back();
    ASSERT_TRUE(reader.waitForOutput("DataportRelay0 bound as")) << reader.describe();
    rtctl({"activate", path("writer")});
    rtctl({"activate", path("elsewhere")});

    for (const std::string order : {"writer first", "reader first"}) {
        std::vector<std::string> args = {"connect", path("writer") + ":imageOut",
                                         path("elsewhere") + ":imageIn", "--property",
                                         kSharedMemory};
        if (order == "reader first")
            std::swap(args[1], args[2]);
        rtctl(args, 1);
    }
    EXPECT_EQ(2, writer.count("shared_memory needs both ports on one host")) << writer.describe();
    EXPECT_EQ(std::string::npos, cat("writer").find("Connection:"));
    EXPECT_EQ(std::string::npos, cat("elsewhere").find("Connection:"));

    rtctl({"connect", path("writer") + ":imageOut", path("elsewhere") + ":imageIn"});
    EXPECT_TRUE(waitForCount("elsewhere", "status.received", 0, 10s));
}

} // namespace
