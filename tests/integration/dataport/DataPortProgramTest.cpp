// Data ports between processes: the relay component and rtctl's inject, dump,
// connect and disconnect against a private omniNames on loopback.
#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "RelayProcess.h"
#include "RelayPrograms.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace skyplan::test;

namespace {

bool samePixels(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Noise pictures written as PNG files for rtctl inject.
struct Pictures {
    std::vector<cv::Mat> images;
    std::vector<std::string> files;

    Pictures(const TempDir& dir, const std::string& name, const std::vector<cv::Size>& sizes)
    {
        cv::RNG rng(static_cast<uint64_t>(sizes.size()));
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            cv::Mat image(sizes[i], CV_8UC3);
            rng.fill(image, cv::RNG::UNIFORM, 0, 256);
            files.push_back(dir.file(name + "_" + std::to_string(i) + ".png"));
            cv::imwrite(files.back(), image);
            images.push_back(image);
        }
    }
};

class DataPortPrograms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_ns = std::make_unique<NamingService>(); }
    static void TearDownTestSuite() { s_ns.reset(); }

    void SetUp() override { m_work = std::make_unique<TempDir>("dataport"); }

    void TearDown() override
    {
        for (auto& relay : m_relays) {
            relay->signal(SIGTERM);
            EXPECT_TRUE(relay->waitExit()) << relay->describe();
            EXPECT_EQ(0, relay->exitCode()) << relay->describe();
        }
    }

    // Starts a relay component; its instance name is DataportRelay0 in a
    // naming context of its own process id.
    Process& startRelay(const std::string& mode, const std::string& name,
                        const std::vector<std::string>& extra = {})
    {
        return startRelayProcess(m_relays, s_ns->address(), m_work->path(), mode, name, 200, extra);
    }

    CommandResult rtctl(const std::vector<std::string>& args, int expected_exit = 0)
    {
        CommandResult result = runRtctl(s_ns->address(), args, 60s);
        EXPECT_EQ(expected_exit, result.exitCode) << result.describe();
        return result;
    }

    std::unique_ptr<Process> startDump(const std::string& port, const std::string& dir, int count,
                                       int timeout_s, const std::string& log_name)
    {
        ProcessOptions options;
        options.logName = log_name;
        return std::make_unique<Process>(
            binPath("rtctl"),
            std::vector<std::string>{"--ns", s_ns->address(), "dump", port, "--out", dir, "--count",
                                     std::to_string(count), "--timeout", std::to_string(timeout_s)},
            options);
    }

    // Injects one record at a time until the dump has what it waits for; the
    // records are identical, so how many the dump misses while it connects
    // does not matter.
    void injectUntilDumped(std::vector<std::string> inject_args, Process& dump)
    {
        for (int attempt = 0; attempt < 100 && dump.running(); ++attempt) {
            rtctl(inject_args);
            dump.waitExit(200ms);
        }
        ASSERT_TRUE(dump.waitExit(30s)) << dump.describe();
        EXPECT_EQ(0, dump.exitCode()) << dump.describe();
    }

    static std::unique_ptr<NamingService> s_ns;
    std::unique_ptr<TempDir> m_work;
    std::vector<std::unique_ptr<Process>> m_relays;
};

std::unique_ptr<NamingService> DataPortPrograms::s_ns;

TEST_F(DataPortPrograms, InjectedImagesComeOutOfAnotherProcessBitExact)
{
    startRelay("relay", "relay");
    rtctl({"activate", "relay.host_cxt/DataportRelay0.rtc"});
    const std::string relay = "relay.host_cxt/DataportRelay0.rtc";

    // Eight VGA frames make a 7.4 MB record, far above omniORB's default
    // message limit; the single image is the composite's size.
    std::vector<cv::Size> vga(8, cv::Size(640, 480));
    vga[2] = cv::Size(33, 17);
    Pictures frames(*m_work, "frame", vga);
    Pictures composite(*m_work, "composite", {cv::Size(471, 495)});

    std::string multi_dir = m_work->file("multi");
    auto multi_dump = startDump(relay + ":multiOut", multi_dir, 1, 30, "multi_dump");
    std::vector<std::string> inject = {"inject", relay + ":multiIn", "--images"};
    inject.insert(inject.end(), frames.files.begin(), frames.files.end());
    injectUntilDumped(inject, *multi_dump);

    std::vector<std::string> expected_files;
    for (char slot = 'A'; slot <= 'H'; ++slot)
        expected_files.push_back(std::string("000000_") + slot + ".png");
    ASSERT_EQ(expected_files, filesIn(multi_dir));
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_TRUE(
            samePixels(frames.images[slot],
                       cv::imread(multi_dir + "/" + expected_files[slot], cv::IMREAD_UNCHANGED)))
            << "slot " << slot;

    std::string image_dir = m_work->file("image");
    auto image_dump = startDump(relay + ":imageOut", image_dir, 1, 30, "image_dump");
    injectUntilDumped({"inject", relay + ":imageIn", "--image", composite.files[0]}, *image_dump);
    ASSERT_EQ(std::vector<std::string>{"000000.png"}, filesIn(image_dir));
    EXPECT_TRUE(samePixels(composite.images[0],
                           cv::imread(image_dir + "/000000.png", cv::IMREAD_UNCHANGED)));
}

TEST_F(DataPortPrograms, AnInactiveReaderKeepsTheEightNewestRecordsInOrder)
{
    startRelay("relay", "held");
    const std::string relay = "held.host_cxt/DataportRelay0.rtc";
    std::vector<cv::Size> sizes;
    for (int i = 0; i < 10; ++i)
        sizes.push_back(cv::Size(10 + i, 6)); // the width tells the records apart
    Pictures pictures(*m_work, "numbered", sizes);

    // While the relay is inactive nothing reads its InPort: ten records land in
    // a buffer of eight.
    for (const std::string& file : pictures.files)
        rtctl({"inject", relay + ":imageIn", "--image", file});

    std::string dir = m_work->file("held");
    auto dump = startDump(relay + ":imageOut", dir, 8, 30, "held_dump");
    bool connected = false;
    for (int i = 0; i < 200 && !connected; ++i) {
        connected = rtctl({"cat", relay}).out.find("Connection:") != std::string::npos;
        if (!connected)
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(connected);
    rtctl({"activate", relay});

    ASSERT_TRUE(dump->waitExit(30s)) << dump->describe();
    EXPECT_EQ(0, dump->exitCode()) << dump->describe();
    std::vector<std::string> files = filesIn(dir);
    ASSERT_EQ(8u, files.size());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(samePixels(pictures.images[i + 2],
                               cv::imread(dir + "/" + files[i], cv::IMREAD_UNCHANGED)))
            << files[i];
}

TEST_F(DataPortPrograms, DumpSkipsEmptySlots)
{
    startRelay("source", "slots");
    const std::string source = "slots.host_cxt/DataportRelay0.rtc";
    rtctl({"activate", source});
    std::string dir = m_work->file("slots");
    CommandResult dump = rtctl({"dump", source + ":multiOut", "--out", dir, "--count", "1"});
    EXPECT_EQ(
        (std::vector<std::string>{"000000_A.png", "000000_C.png", "000000_D.png", "000000_E.png",
                                  "000000_F.png", "000000_G.png", "000000_H.png"}),
        filesIn(dir));
}

TEST_F(DataPortPrograms,
       ReadersThatDieOrHangAreDroppedAfterTheGiveUpTimeWhileTheOthersKeepReceiving)
{
    Process& source = startRelay("source", "source", {"-o", "dataport.give_up_time:2"});
    const std::string port = "source.host_cxt/DataportRelay0.rtc:imageOut";
    rtctl({"activate", "source.host_cxt/DataportRelay0.rtc"});

    std::string killed_dir = m_work->file("killed");
    std::string stopped_dir = m_work->file("stopped");
    std::string kept_dir = m_work->file("kept");
    auto killed = startDump(port, killed_dir, 100000, 60, "killed_dump");
    auto stopped = startDump(port, stopped_dir, 100000, 60, "stopped_dump");
    // The three readers are all being fed before two of them go.
    for (const std::string& dir : {killed_dir, stopped_dir}) {
        for (int i = 0; i < 200 && filesIn(dir).empty(); ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_FALSE(filesIn(dir).empty()) << dir;
    }
    ASSERT_TRUE(killed->signal(SIGKILL));
    ASSERT_TRUE(stopped->signal(SIGSTOP));

    auto kept = startDump(port, kept_dir, 40, 60, "kept_dump");
    ASSERT_TRUE(kept->waitExit(60s)) << kept->describe();
    EXPECT_EQ(0, kept->exitCode()) << kept->describe();
    EXPECT_EQ(40u, filesIn(kept_dir).size());

    // Each lost reader is reported stalled once, then dropped once after the
    // give-up time; the writer goes on and still answers.
    EXPECT_TRUE(source.waitForCount("dropped", 2, 30s)) << source.describe();
    EXPECT_EQ(2, source.count("stalled")) << source.describe();
    EXPECT_EQ(2, source.count("dropped")) << source.describe();
    EXPECT_TRUE(source.running());
    CommandResult state = rtctl({"state", "source.host_cxt/DataportRelay0.rtc"});
    EXPECT_NE(std::string::npos, state.out.find("ACTIVE")) << state.describe();

    stopped->signal(SIGKILL);
    stopped->signal(SIGCONT);
    stopped->waitExit();
}

TEST_F(DataPortPrograms, ComponentsConnectAndDisconnectThroughRtctl)
{
    startRelay("source", "writer");
    startRelay("relay", "reader");
    const std::string writer = "writer.host_cxt/DataportRelay0.rtc";
    const std::string reader = "reader.host_cxt/DataportRelay0.rtc";
    rtctl({"activate", writer});
    rtctl({"activate", reader});

    // Mismatched record types are refused before anything is wired.
    CommandResult refused = rtctl({"connect", writer + ":imageOut", reader + ":multiIn"}, 1);
    EXPECT_NE(std::string::npos, refused.err.find("data types differ")) << refused.describe();
    CommandResult refused_by_port = rtctl({"connect", writer + ":imageOut", reader + ":imageIn",
                                           "--property", "dataport.dataflow_type=pull"},
                                          1);
    EXPECT_NE(std::string::npos, refused_by_port.err.find("BAD_PARAMETER"))
        << refused_by_port.describe();

    rtctl({"connect", writer + ":imageOut", reader + ":imageIn", "--property",
           "dataport.serializer.cdr.endian=big,little"});
    std::string relayed_dir = m_work->file("relayed");
    auto dump = startDump(reader + ":imageOut", relayed_dir, 5, 30, "relayed_dump");
    ASSERT_TRUE(dump->waitExit(30s)) << dump->describe();
    EXPECT_EQ(0, dump->exitCode()) << dump->describe();
    // The source's numbered 8 x 4 images arrived through both components.
    cv::Mat first = cv::imread(relayed_dir + "/000000.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(cv::Size(8, 4), first.size());
    EXPECT_EQ((first.at<cv::Vec3b>(0, 1)[0] - first.at<cv::Vec3b>(0, 0)[0]) & 0xff, 3);

    // Each side counts the connection's records; the numbers grow as it runs.
    std::string writer_view = rtctl({"cat", writer}).out;
    EXPECT_NE(std::string::npos, writer_view.find("Connection:"));
    EXPECT_NE(std::string::npos, writer_view.find("dataport.serializer.cdr.endian: big,little"))
        << writer_view;
    unsigned long long sent = statusCount(writer_view, "status.sent");
    EXPECT_GE(sent, 5u) << writer_view;
    EXPECT_GE(statusCount(writer_view, "status.written"), sent) << writer_view;
    std::this_thread::sleep_for(200ms);
    EXPECT_GT(statusCount(rtctl({"cat", reader}).out, "status.received"), sent);
    rtctl({"disconnect", writer + ":imageOut", reader + ":imageIn"});
    EXPECT_EQ(std::string::npos, rtctl({"cat", writer}).out.find("Connection:"));
    EXPECT_EQ(std::string::npos, rtctl({"cat", reader}).out.find("Connection:"));
    CommandResult again = rtctl({"disconnect", writer + ":imageOut", reader + ":imageIn"}, 1);
    EXPECT_NE(std::string::npos, again.err.find("not connected")) << again.describe();

    // Both programs end cleanly while connected to each other.
    rtctl({"connect", reader + ":imageIn", writer + ":imageOut"});
}

} // namespace
