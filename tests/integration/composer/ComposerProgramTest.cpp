// SkyplanComposerComp as a program: started against a private omniNames,
// driven only through rtctl (service calls, configuration, inject, dump).
#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "TempDir.h"
#include "Composition.h"

#include <gtest/gtest.h>
#include <iostream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <dirent.h>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace skyplan::test;

namespace {

const std::string component = "SkyplanComposer0";
const std::string control = component + ":SkyplanControlServ";

std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Eight noisy frames, different in every slot and every seed, written as
// lossless PNG files for rtctl inject.
struct FrameSet {
    std::vector<cv::Mat> frames;
    std::vector<std::string> files;

    FrameSet(const TempDir& dir, const std::string& name, int seed, cv::Size size = {320, 240})
    {
        cv::RNG rng(static_cast<uint64_t>(seed));
        for (int slot = 0; slot < 8; ++slot) {
            cv::Mat frame(size, CV_8UC3);
            rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
            const std::string file = dir.file(name + "_" + char('A' + slot) + ".png");
            cv::imwrite(file, frame);
            frames.push_back(frame);
            files.push_back(file);
        }
    }

    // The composite that the composition library makes of these frames
    // with the default configuration.
    cv::Mat reference() const
    {
        skyplan::Frames refs;
        for (int slot = 0; slot < 8; ++slot)
            refs[slot] = {frames[slot].cols, frames[slot].rows, frames[slot].data,
                          frames[slot].total() * 3};
        cv::Mat out(skyplan::kCompositeHeight, skyplan::kCompositeWidth, CV_8UC3);
        std::string error;
        skyplan::ReferenceComposition composition(1);
        EXPECT_TRUE(
            composition.compose(refs, skyplan::defaultCompositionSettings(), out.data, &error))
            << error;
        return out;
    }
};

class ComposerProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_ns = std::make_unique<NamingService>(); }
    static void TearDownTestSuite() { s_ns.reset(); }

    void SetUp() override
    {
        m_work = std::make_unique<TempDir>("composer");
        ProcessOptions options;
        options.workDir = m_work->path();
        options.logName = "composer";
        std::vector<std::string> args = {
            "-f",
            SKYPLAN_SOURCE_DIR "/conf/rtc.conf",
            "-o",
            "corba.nameservers:" + s_ns->address(),
            "-o",
            "logger.enable:YES",
            "-o",
            "カメラ.SkyplanComposer.config_file:" SKYPLAN_SOURCE_DIR "/conf/SkyplanComposer.conf"};
        for (const std::string& setting : extraSettings())
            args.insert(args.end(), {"-o", setting});
        m_composer = std::make_unique<Process>(binPath("SkyplanComposerComp"), args, options);
        ASSERT_TRUE(m_composer->waitForOutput("[rtm] " + component + " created"))
            << m_composer->describe();
        ASSERT_TRUE(m_composer->waitForOutput("[rtm] " + component + " bound as"))
            << m_composer->describe();
    }

    void TearDown() override
    {
        if (m_composer) {
            m_composer->signal(SIGTERM);
            EXPECT_TRUE(m_composer->waitExit()) << m_composer->describe();
            EXPECT_EQ(m_composer->exitCode(), 0) << m_composer->describe();
        }
    }

    // rtc.conf lines on top of the shared file, for fixtures that need them.
    virtual std::vector<std::string> extraSettings() const { return {}; }

    CommandResult rtctl(const std::vector<std::string>& args)
    {
        CommandResult r = runRtctl(s_ns->address(), args);
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        return r;
    }

    void call(const std::string& instance, const std::string& operation, int value)
    {
        rtctl({"call", control, instance, operation, std::to_string(value)});
    }

    std::string get(const std::string& port, const std::string& instance,
                    const std::string& operation)
    {
        CommandResult r = rtctl({"call", component + ":" + port, instance, operation});
        return r.out.substr(0, r.out.find_last_not_of(" \n") + 1);
    }

    std::string state()
    {
        CommandResult r = rtctl({"state", component});
        return r.out.substr(0, r.out.find_last_not_of(" \n") + 1);
    }

    void inject(const FrameSet& set, int count = 1, bool timestamps = false)
    {
        std::vector<std::string> args = {"inject", component + ":MultiCaptureDataIn", "--images"};
        args.insert(args.end(), set.files.begin(), set.files.end());
        args.insert(args.end(), {"--count", std::to_string(count), "--rate", "50"});
        if (timestamps)
            args.push_back("--timestamps");
        rtctl(args);
    }

    // rtctl dump of the composites into a folder, running beside the test.
    std::unique_ptr<Process> startDump(const std::string& dir, int count, int timeoutSeconds,
                                       bool timestamps = false)
    {
        ProcessOptions options;
        options.logName = "dump";
        std::vector<std::string> args = {"--ns",      s_ns->address(),
                                         "dump",      component + ":SkyplanDataOut",
                                         "--out",     dir,
                                         "--count",   std::to_string(count),
                                         "--timeout", std::to_string(timeoutSeconds)};
        if (timestamps)
            args.push_back("--timestamps");
        auto dump = std::make_unique<Process>(binPath("rtctl"), args, options);
        // The dump is ready once its connection shows on the component's port.
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (runRtctl(s_ns->address(), {"cat", component}).out.find("rtctl.dump") !=
                std::string::npos)
                return dump;
            if (!dump->running())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ADD_FAILURE() << "rtctl dump did not connect: " << dump->describe();
        return dump;
    }

    // Waits until the component reports the state (the execution context
    // changes it between cycles).
    bool waitForState(const std::string& wanted)
    {
        for (int attempt = 0; attempt < 400; ++attempt) {
            if (state() == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    void activate()
    {
        rtctl({"activate", component});
        ASSERT_TRUE(waitForState("ACTIVE")) << m_composer->describe();
    }

    static std::unique_ptr<NamingService> s_ns;
    std::unique_ptr<TempDir> m_work;
    std::unique_ptr<Process> m_composer;
};

std::unique_ptr<NamingService> ComposerProgram::s_ns;

// A tick every 10 s and time stamps on: what is composed within a few seconds
// was composed on arrival, not at a tick.
class ComposerAtASlowTick : public ComposerProgram {
protected:
    std::vector<std::string> extraSettings() const override
    {
        return {"exec_cxt.periodic.rate:0.1", "skyplan.timestamps:YES"};
    }
};

} // namespace

TEST_F(ComposerProgram, RegistersWithItsProfileAndFourPorts)
{
    const CommandResult ls = rtctl({"ls"});
    EXPECT_NE(ls.out.find("/" + component + ".rtc INACTIVE"), std::string::npos) << ls.out;

    const std::string cat = rtctl({"cat", component}).out;
    const char* const expected[] = {
        "  implementation_id: SkyplanComposer\n  type_name: SkyplanComposer\n  description: ",
        "  version: 1.0\n  vendor: Tessor\n  category: カメラ\n  activity_type: PERIODIC\n"
        "  kind: DataFlowComponent\n  max_instance: 1\n  language: C++\n  lang_type: compile\n"
        "  conf.default.Angle_B: -24\n",
        "  conf.default.Display_H: On\n  conf.__widget__.Angle_B: slider.1\n",
        "  conf.__widget__.Display_H: radio\n  conf.__constraints__.Angle_B: -360<=x<=360\n",
        "  conf.__constraints__.Coord_X_C: 0<=x<=337\n  conf.__constraints__.Coord_Y_C: "
        "0<=x<=320\n",
        "  conf.__constraints__.Display_H: (On,Off)\n",
        "Port: SkyplanComposer0.MultiCaptureDataIn (DataInPort)\n"
        "  dataport.data_type: IDL:RTC/MultiCameraImages:1.0\n",
        "Port: SkyplanComposer0.SkyplanDataOut (DataOutPort)\n"
        "  dataport.data_type: IDL:RTC/CameraImage:1.0\n",
        "Port: SkyplanComposer0.SkyplanControlServ (CorbaPort)\n"
        "  Interface: SkyplanComposeMode SkyplanControlServ::SkyplanComposeMode provided\n"
        "  Interface: SkyplanCaptureMode SkyplanControlServ::SkyplanCaptureMode provided\n"
        "  Interface: SkyplanCaptureTrigger SkyplanControlServ::SkyplanCaptureTrigger provided\n"
        "  Interface: SkyplanProgress SkyplanControlServ::SkyplanProgress provided\n",
        "Port: SkyplanComposer0.SkyplanSystemContServ (CorbaPort)\n"
        "  Interface: SkyplanReset SkyplanSystemContServ::SkyplanReset provided\n",
    };
    for (const char* text : expected)
        EXPECT_NE(cat.find(text), std::string::npos) << text << "\n--- in ---\n" << cat;
    // 29 parameters in each of the three groups.
    for (const char* group : {"  conf.default.", "  conf.__widget__.", "  conf.__constraints__."}) {
        int entries = 0;
        for (auto at = cat.find(group); at != std::string::npos; at = cat.find(group, at + 1))
            ++entries;
        EXPECT_EQ(entries, 29) << group;
    }
    int ports = 0;
    for (auto at = cat.find("\nPort: "); at != std::string::npos; at = cat.find("\nPort: ", at + 1))
        ++ports;
    EXPECT_EQ(ports, 4);

    // A new component's control values.
    EXPECT_EQ(get("SkyplanControlServ", "SkyplanComposeMode", "GetSkyplanComposeMode"), "0");
    EXPECT_EQ(get("SkyplanControlServ", "SkyplanCaptureMode", "GetSkyplanCaptureMode"), "1");
    EXPECT_EQ(get("SkyplanControlServ", "SkyplanCaptureTrigger", "GetSkyplanCaptureTrigger"), "0");
    EXPECT_EQ(get("SkyplanControlServ", "SkyplanProgress", "GetSkyplanProgressSts"), "0");
    EXPECT_EQ(get("SkyplanSystemContServ", "SkyplanReset", "GetSkyplanReset"), "0");
    // Out-of-range values reach the servant through the ORB and are replaced.
    call("SkyplanCaptureMode", "SetSkyplanCaptureMode", 0);
    call("SkyplanCaptureMode", "SetSkyplanCaptureMode", -1);
    EXPECT_EQ(get("SkyplanControlServ", "SkyplanCaptureMode", "GetSkyplanCaptureMode"), "1");
}

TEST_F(ComposerProgram, StreamGivesOneCompositePerRecordIdenticalToTheReference)
{
    const TempDir frames("frames");
    const FrameSet first(frames, "first", 1);
    const FrameSet second(frames, "second", 2);
    const TempDir out("stream");

    activate();
    call("SkyplanComposeMode", "SetSkyplanComposeMode", 1);
    call("SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", 1);
    // The dump waits for a third composite that never comes; its time covers
    // both injections, each lingering after its record, on a loaded machine.
    auto dump = startDump(out.path(), 3, 6);
    inject(first);
    inject(second);
    ASSERT_TRUE(dump->waitExit(20s)) << dump->describe();
    // Two records in, two composites out: the third never comes.
    EXPECT_NE(dump->stdoutText().find("2 records written"), std::string::npos) << dump->describe();
    ASSERT_EQ(filesIn(out.path()), (std::vector<std::string>{"000000.png", "000001.png"}));

    const FrameSet* sets[] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        const cv::Mat composite =
            cv::imread(out.file("00000" + std::to_string(i) + ".png"), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(composite.cols, 471);
        ASSERT_EQ(composite.rows, 495);
        ASSERT_EQ(composite.type(), CV_8UC3);
        const cv::Mat reference = sets[i]->reference();
        EXPECT_EQ(cv::norm(composite, reference, cv::NORM_INF), 0.0) << "composite " << i;
    }
    // Streaming writes no files.
    EXPECT_TRUE(filesIn(m_work->file("SkyplanOutPut")).empty());
}

TEST_F(ComposerProgram, SnapshotRequestGivesOneCompositeAndOneFile)
{
    const TempDir frames("frames");
    const FrameSet set(frames, "snap", 3);
    const TempDir out("snapshot");

    activate();
    call("SkyplanComposeMode", "SetSkyplanComposeMode", 1);
    call("SkyplanCaptureMode", "SetSkyplanCaptureMode", 0);
    // Its time covers the steps below on a loaded machine; only one composite comes.
    auto dump = startDump(out.path(), 2, 6);

    // A request in a cycle without new input is consumed with nothing made.
    call("SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", 1);
    for (int attempt = 0; attempt < 400; ++attempt) {
        if (get("SkyplanControlServ", "SkyplanCaptureTrigger", "GetSkyplanCaptureTrigger") == "0")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(get("SkyplanControlServ", "SkyplanCaptureTrigger", "GetSkyplanCaptureTrigger"), "0");
    EXPECT_TRUE(filesIn(m_work->file("SkyplanOutPut")).empty());

    // Two records wait in the InPort: in capture mode 0 without a trigger
    // edge nothing is composed; the next edge composes one of them.
    inject(set, 2);
    call("SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", 1);
    ASSERT_TRUE(dump->waitExit(20s)) << dump->describe();
    EXPECT_NE(dump->stdoutText().find("1 records written"), std::string::npos) << dump->describe();
    EXPECT_EQ(filesIn(out.path()), std::vector<std::string>{"000000.png"});
    EXPECT_EQ(get("SkyplanControlServ", "SkyplanCaptureTrigger", "GetSkyplanCaptureTrigger"), "0");

    const std::vector<std::string> files = filesIn(m_work->file("SkyplanOutPut"));
    ASSERT_EQ(files.size(), 1u) << m_composer->describe();
    EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(Skyplan_20\d{12}_0\.jpg)"))) << files[0];
    const cv::Mat jpeg = cv::imread(m_work->file("SkyplanOutPut/" + files[0]));
    EXPECT_EQ(jpeg.cols, 471);
    EXPECT_EQ(jpeg.rows, 495);
    // Lossy, but close to the composite.
    const cv::Mat composite = cv::imread(out.file("000000.png"), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(composite.empty());
    EXPECT_LT(cv::norm(jpeg, composite, cv::NORM_L1) / composite.total() / 3, 40.0);
    EXPECT_EQ(m_composer->count("ERROR MESSEGE"), 0) << m_composer->describe();
}

TEST_F(ComposerProgram, PersistingFaultRecoversFiveTimesThenStaysInError)
{
    const TempDir frames("frames");
    const FrameSet good(frames, "good", 4);

    // A configuration that every composing cycle refuses.
    rtctl({"conf", component, "set", "--force", "Coord_X_A", "258"});
    call("SkyplanComposeMode", "SetSkyplanComposeMode", 0);
    call("SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", 1);
    rtctl({"call", component + ":SkyplanSystemContServ", "SkyplanReset", "ReqSkyplanReset", "1"});
    activate();
    // Records queue in the InPort while nothing is composed, so that every
    // activation finds the next failing record at once (a cycle without new
    // data would complete and restore the budget).
    inject(good, 7);
    call("SkyplanComposeMode", "SetSkyplanComposeMode", 1);

    // The gaps between the messages are reported for reading, not checked.
    auto previous = std::chrono::steady_clock::now();
    for (int count = 1; count <= 5; ++count) {
        ASSERT_TRUE(m_composer->waitForOutput(
            "[MESSEGE]Recovery Reset Retry Count = " + std::to_string(count), 20s))
            << m_composer->describe();
        const auto now = std::chrono::steady_clock::now();
        if (count > 1)
            std::cout
                << "recovery " << count << " seen "
                << std::chrono::duration_cast<std::chrono::milliseconds>(now - previous).count()
                << " ms after the previous one" << std::endl;
        previous = now;
    }
    ASSERT_TRUE(m_composer->waitForCount("[ERROR MESSEGE]Configuration Set Error!!", 6, 20s))
        << m_composer->describe();
    ASSERT_TRUE(waitForState("ERROR")) << m_composer->describe();

    const std::string out = m_composer->stdoutText();
    std::vector<std::string> recovery;
    std::regex line(R"(\[MESSEGE\]Recovery Reset Retry Count = (\d+)\n)");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        recovery.push_back((*it)[1].str());
    EXPECT_EQ(recovery, (std::vector<std::string>{"1", "2", "3", "4", "5"})) << out;
    // Still in error after a while of cycles: no sixth recovery.
    EXPECT_FALSE(m_composer->waitForOutput("Retry Count = 6", 500ms));
    EXPECT_EQ(state(), "ERROR");
}

TEST_F(ComposerProgram, ResetRequestZeroLeavesTheComponentInErrorWithoutAMessage)
{
    const TempDir frames("frames");
    const FrameSet small(frames, "small", 6, cv::Size(160, 120));

    activate();
    call("SkyplanComposeMode", "SetSkyplanComposeMode", 1);
    call("SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", 1);
    // Frames of another size are refused, never composed.
    inject(small);
    ASSERT_TRUE(waitForState("ERROR")) << m_composer->describe();
    EXPECT_NE(m_composer->stdoutText().find("[ERROR MESSEGE]Skyplan Compose Error!! slot A: "),
              std::string::npos)
        << m_composer->describe();
    // The error action runs every cycle; none of them recovers.
    EXPECT_FALSE(m_composer->waitForOutput("Recovery Reset", 300ms));
    EXPECT_EQ(state(), "ERROR");

    // An operator's reset and activation bring it back.
    rtctl({"reset", component});
    ASSERT_TRUE(waitForState("INACTIVE"));
    activate();
}

TEST_F(ComposerProgram, FrameRateLineFollowsThe102ndComposite)
{
    const TempDir frames("frames");
    const FrameSet set(frames, "rate", 7);

    activate();
    call("SkyplanComposeMode", "SetSkyplanComposeMode", 1);
    call("SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", 1);
    // 130 records over more than two seconds: the 102nd composite comes
    // more than a second after the first, even if a slow machine lets the
    // InPort drop a few; a second line would need 203.
    inject(set, 130);
    ASSERT_TRUE(m_composer->waitForOutput("FPS\n", 20s)) << m_composer->describe();
    const std::string out = m_composer->stdoutText();
    const std::regex line(R"(\[MESSEGE\]\d+(\.\d+)?FPS\n)");
    const auto lines =
        std::distance(std::sregex_iterator(out.begin(), out.end(), line), std::sregex_iterator());
    EXPECT_EQ(lines, 1) << out;
    std::cout << "frame-rate line: " << out.substr(out.find("[MESSEGE]")) << std::flush;
}

TEST_F(ComposerAtASlowTick, ComposesEachRecordOnArrivalAndPassesItsStampOn)
{
    const TempDir frames("frames");
    const FrameSet set(frames, "arrival", 8);
    const TempDir out("arrival");

    activate();
    call("SkyplanComposeMode", "SetSkyplanComposeMode", 1);
    call("SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", 1);
    // The control values are read at the next cycle: a first record makes one.
    auto dump = startDump(out.path(), 5, 8, true);
    inject(set, 5, true);
    ASSERT_TRUE(dump->waitExit(20s)) << dump->describe();
    EXPECT_NE(dump->stdoutText().find("5 records written"), std::string::npos)
        << dump->describe() << m_composer->describe();

    // stamps.csv: one line per composite, its stamp the injected record's
    // (a wall-clock time before its arrival at the dump, rising record by record).
    std::ifstream csv(out.file("stamps.csv"));
    std::string line;
    ASSERT_TRUE(std::getline(csv, line));
    EXPECT_EQ(line, "record,stamp,arrival");
    double previous = 0;
    int rows = 0;
    for (; std::getline(csv, line); ++rows) {
        int record = -1;
        double stamp = 0, arrival = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%lf,%lf", &record, &stamp, &arrival), 3) << line;
        EXPECT_EQ(record, rows);
        EXPECT_GT(stamp, previous) << line;
        EXPECT_GE(arrival, stamp) << line;
        EXPECT_LT(arrival - stamp, 5.0) << line;
        previous = stamp;
    }
    EXPECT_EQ(rows, 5);
}

// Eight clients at once set every control value and change the placement
// while records stream in and composites stream out. Under the thread
// sanitizer build any unsynchronised access between the ORB's threads and
// the execution context ends the program, which the exit status shows.
TEST_F(ComposerProgram, EightClientsChangeControlsAndConfigurationWhileRecordsStream)
{
    const TempDir frames("frames");
    const FrameSet set(frames, "busy", 11);
    const TempDir out("busy");

    activate();
    call("SkyplanComposeMode", "SetSkyplanComposeMode", 1);
    call("SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", 1);
    auto dump = startDump(out.path(), 100000, 30);
    std::vector<std::string> args = {"--ns", s_ns->address(), "inject",
                                     component + ":MultiCaptureDataIn", "--images"};
    args.insert(args.end(), set.files.begin(), set.files.end());
    args.insert(args.end(), {"--count", "120", "--rate", "30"});
    ProcessOptions options;
    options.logName = "busy-inject";
    Process injector(binPath("rtctl"), args, options);

    std::atomic<bool> streaming{true};
    std::vector<std::thread> clients;
    for (int client = 0; client < 8; ++client) {
        clients.emplace_back([&, client] {
            for (int round = 0; streaming; ++round) {
                const std::string value = std::to_string((client + round) % 2);
                switch ((client + round) % 5) {
                case 0:
                    call("SkyplanProgress", "SetSkyplanProgressSts", (client + round) % 3);
                    break;
                case 1:
                    call("SkyplanComposeMode", "SetSkyplanComposeMode", 1);
                    break;
                case 2:
                    call("SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", 1);
                    break;
                case 3:
                    rtctl({"call", component + ":SkyplanSystemContServ", "SkyplanReset",
                           "ReqSkyplanReset", value});
                    break;
                default: {
                    // rtctl reads the value back after setting it; another
                    // client's value may have won in between, which it reports.
                    CommandResult set = runRtctl(s_ns->address(),
                                                 {"conf", component, "set", "Coord_X_A",
                                                  std::to_string(150 + (client + round) % 20)});
                    EXPECT_TRUE(set.exitCode == 0 ||
                                (set.exitCode == 1 &&
                                 set.err.find(" holds Coord_X_A = ") != std::string::npos))
                        << set.describe();
                    rtctl({"conf", component, "get", "Coord_X_A"});
                }
                }
            }
        });
    }
    EXPECT_TRUE(injector.waitExit(60s)) << injector.describe();
    streaming = false;
    for (auto& thread : clients)
        thread.join();
    EXPECT_EQ(injector.exitCode(), 0) << injector.describe();

    EXPECT_TRUE(m_composer->running()) << m_composer->describe();
    EXPECT_EQ(state(), "ACTIVE") << m_composer->describe();
    dump->signal(SIGTERM);
    dump->waitExit(20s);
    EXPECT_FALSE(filesIn(out.path()).empty()) << dump->describe();
}
