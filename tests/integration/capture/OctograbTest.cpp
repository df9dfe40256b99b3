// The real OctograbComp on simulated rigs: streamed records bit-exact in the
// slots their serial numbers are configured for, a snapshot, SDK and camera
// faults with their console lines, and recovery by reset.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "OctograbRunner.h"

using namespace octograb_test;

namespace {

const char* const kSlotLetters = "ABCDEFGH";

std::string cameraLine(const std::string& serial, int camera)
{
    return "camera \"" + serial + "\" " + CameraSequences::get().pattern(camera) + "\n";
}

// The dumped image of record r, slot s; empty when the dump has none.
cv::Mat dumpedSlot(const std::string& folder, int record, int slot)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%06d_%c.png", record, kSlotLetters[slot]);
    return cv::imread(folder + name, cv::IMREAD_UNCHANGED);
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OctograbProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CameraSequences::get(); }
    NamingService ns;
};

TEST_F(OctograbProgram, StreamedRecordsCarryEachFrameInItsSerialsSlot)
{
    // Camera k reports the serial configured for slot order[k].
    const int order[8] = {5, 2, 7, 0, 3, 6, 1, 4};
    std::string rig;
    for (int k = 0; k < 8; ++k)
        rig += cameraLine(kDefaultSerials[order[k]], k);
    Octograb capture(ns, rig);
    ASSERT_EQ(capture.rtctl({"activate", capture.component()}).exitCode, 0);
    ASSERT_TRUE(capture.process().waitForOutput("[MESSEGE]Camera Connect Num = 8"))
        << capture.process().describe();
    ASSERT_TRUE(capture.waitForState("ACTIVE"));
    ASSERT_EQ(
        capture.call("NM33CameraControlServ", "NM33CaptureTrigger", "ReqNM33CaptureTrigger", "1")
            .exitCode,
        0);

    const std::string out = capture.workDir() + "/dump";
    const CommandResult dump = capture.rtctl({"dump", capture.port("MultiCaptureDataOut"), "--out",
                                              out, "--count", "3", "--timeout", "20"});
    ASSERT_EQ(dump.exitCode, 0) << dump.describe();

    for (int record = 0; record < 3; ++record) {
        // The cameras are read in one pass, so all eight show the same frame index.
        int matchingIndex = -1;
        for (int index = 0; index < CameraSequences::kFrames && matchingIndex < 0; ++index)
            if (sameImage(dumpedSlot(out, record, order[0]),
                          CameraSequences::get().frame(0, index)))
                matchingIndex = index;
        ASSERT_GE(matchingIndex, 0) << "record " << record << " slot " << kSlotLetters[order[0]];
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(sameImage(dumpedSlot(out, record, order[k]),
                                  CameraSequences::get().frame(k, matchingIndex)))
                << "record " << record << ": camera " << k << " in slot " << kSlotLetters[order[k]];
    }
    EXPECT_EQ(capture.process().count("[ERROR MESSEGE]"), 0) << capture.process().describe();
}

// A recording replays at its own pace, and sequences without one at
// camera.source.fps: records never come as fast as the cycle could go.
TEST_F(OctograbProgram, SequencesReplayAtTheirStampsOrAtTheConfiguredRate)
{
    struct Case {
        const char* name;
        const char* stamps; // stamps.csv beside the frames; null: none
        std::vector<std::string> options;
        double interval; // seconds between records
    };
    const Case cases[] = {
        {"stamps.csv", "record,stamp,arrival\n0,1000.0,0\n1,1000.5,0\n2,1001.0,0\n", {}, 0.5},
        {"camera.source.fps", nullptr, {"camera.source.fps:4"}, 0.25},
    };
    for (const Case& c : cases) {
        TempDir recording("recording");
        for (int i = 0; i < CameraSequences::kFrames; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "/%03d.png", i);
            ASSERT_TRUE(cv::imwrite(recording.path() + name, CameraSequences::get().frame(0, i)));
        }
        if (c.stamps)
            recording.write("stamps.csv", c.stamps);
        Octograb capture(ns,
                         "camera \"" + std::string(kDefaultSerials[0]) + "\" " + recording.path() +
                             "/%03d.png\n",
                         "octograb", c.options);
        ASSERT_EQ(capture.rtctl({"activate", capture.component()}).exitCode, 0) << c.name;
        ASSERT_TRUE(capture.waitForState("ACTIVE")) << c.name;
        ASSERT_EQ(
            capture
                .call("NM33CameraControlServ", "NM33CaptureTrigger", "ReqNM33CaptureTrigger", "1")
                .exitCode,
            0);
        // The first record comes within one interval of connecting, each later one an interval after it.
        const auto start = std::chrono::steady_clock::now();
        const CommandResult dump =
            capture.rtctl({"dump", capture.port("MultiCaptureDataOut"), "--out",
                           capture.workDir() + "/dump", "--count", "5", "--timeout", "30"});
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(dump.exitCode, 0) << c.name << ": " << dump.describe();
        EXPECT_GE(elapsed, 3.5 * c.interval) << c.name;
        EXPECT_EQ(capture.process().count("[ERROR MESSEGE]"), 0)
            << c.name << ": " << capture.process().describe();
    }
}

TEST_F(OctograbProgram, SnapshotGivesOneRecordAndOneFilePerServedSlot)
{
    // Four cameras: slots D, A, G, B.
    const int slots[4] = {3, 0, 6, 1};
    std::string rig;
    for (int k = 0; k < 4; ++k)
        rig += cameraLine(kDefaultSerials[slots[k]], k);
    Octograb capture(ns, rig);
    ASSERT_EQ(capture.call("NM33CameraControlServ", "NM33CaptureMode", "SetNM33CaptureMode", "0")
                  .exitCode,
              0);
    ASSERT_EQ(capture.rtctl({"activate", capture.component()}).exitCode, 0);
    ASSERT_TRUE(capture.waitForState("ACTIVE"));

    const std::string out = capture.workDir() + "/dump";
    Process dump(binPath("rtctl"),
                 {"--ns", ns.address(), "dump", capture.port("MultiCaptureDataOut"), "--out", out,
                  "--count", "2", "--timeout", "2"});
    ASSERT_TRUE(capture.waitForConnection());
    ASSERT_EQ(
        capture.call("NM33CameraControlServ", "NM33CaptureTrigger", "ReqNM33CaptureTrigger", "1")
            .exitCode,
        0);
    ASSERT_TRUE(dump.waitExit(std::chrono::seconds(15)));

    // Exactly one record, with the four served slots and no others.
    std::vector<std::string> expectedDump;
    for (char slot : std::string("ABDG"))
        expectedDump.push_back(std::string("000000_") + slot + ".png");
    EXPECT_EQ(filesIn(out), expectedDump) << dump.describe();

    const std::vector<std::string> snapshots = filesIn(capture.workDir() + "/CaptureOutPut");
    ASSERT_EQ(snapshots.size(), 4u);
    const std::string stamp = snapshots[0].substr(9); // "CaptureA_" then "YYYYMMDDhhmmss_0.jpg"
    EXPECT_EQ(stamp.size(), 20u);
    EXPECT_EQ(stamp.substr(14), "_0.jpg");
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(snapshots[i], std::string("Capture") + "ABDG"[i] + "_" + stamp);
    const cv::Mat jpeg = cv::imread(capture.workDir() + "/CaptureOutPut/" + snapshots[0]);
    EXPECT_EQ(jpeg.size(), cv::Size(320, 240));

    const CommandResult trigger =
        capture.call("NM33CameraControlServ", "NM33CaptureTrigger", "GetNM33CaptureTrigger");
    EXPECT_EQ(trigger.out, "0\n") << trigger.describe();

    // Setting 1 again takes the next snapshot: four more files (a new sequence
    // number, or a new second).
    ASSERT_EQ(
        capture.call("NM33CameraControlServ", "NM33CaptureTrigger", "ReqNM33CaptureTrigger", "1")
            .exitCode,
        0);
    for (int attempt = 0; attempt < 100 && filesIn(capture.workDir() + "/CaptureOutPut").size() < 8;
         ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(filesIn(capture.workDir() + "/CaptureOutPut").size(), 8u);

    // The servants keep their values across a deactivation.
    ASSERT_EQ(capture.rtctl({"deactivate", capture.component()}).exitCode, 0);
    ASSERT_EQ(capture.rtctl({"activate", capture.component()}).exitCode, 0);
    EXPECT_EQ(capture.call("NM33CameraControlServ", "NM33CaptureMode", "GetNM33CaptureMode").out,
              "0\n");
    EXPECT_EQ(capture.process().count("[ERROR MESSEGE]"), 0) << capture.process().describe();
}

std::string retryLines(const char* operation)
{
    std::string lines;
    for (int i = 0; i < 6; ++i)
        lines += std::string("[debug]SSK Error ") + operation + " = [" + std::to_string(i) +
            "]RetryCnt\n";
    return lines;
}

struct FaultCase {
    const char* name;
    std::string rigFaults; // after two cameras serving slots A and B
    std::vector<std::vector<std::string>>
        requests; // servant calls after activation: port instance operation value
    std::string lines; // the console's lines after start-up
    std::vector<std::string> options = {}; // further settings
};

TEST_F(OctograbProgram, ScriptedFaultsPrintTheirLinesAndEndInError)
{
    const std::string connected =
        "[MESSEGE]Camera Connect Success!!\n[MESSEGE]Camera Connect Num = 2\n";
    const std::string captureError = "[ERROR MESSEGE]Camera Capture Error!!\n";
    const std::vector<std::string> streamOn = {"NM33CameraControlServ", "NM33CaptureTrigger",
                                               "ReqNM33CaptureTrigger", "1"};
    const std::vector<std::string> changeMode1 = {"NM33CameraControlServ", "NM33ChangeMode",
                                                  "SetNM33ChangeMode", "1"};
    const FaultCase cases[] = {
        {"no camera", "open 1\n", {}, "[ERROR MESSEGE]Camera No Connect!!\n"},
        {"open error", "open 3\n", {}, "[ERROR MESSEGE]Camera Connect Error!!\n"},
        {"count fails",
         "count 0\n",
         {},
         retryLines("nm30_get_number()") +
             "[ERROR MESSEGE]Camera No Connect Or Connection Out Of Range!!\n"},
        {"nine cameras",
         "count 9\n",
         {},
         "[ERROR MESSEGE]Camera No Connect Or Connection Out Of Range!!\n"},
        {"device does not open",
         "device-fail 2\n",
         {},
         connected + "[ERROR MESSEGE]Camera Open Error = 1\n"},
        {"rig file error",
         "camra 3\n",
         {},
         "[ERROR MESSEGE]Camera SDK Load Error = RIG:3: unknown keyword \"camra\"\n"},
        {"serial unreadable",
         "id-null 2 0-5\n",
         {streamOn},
         connected + retryLines("nm30_get_id()") + "[ERROR MESSEGE]Serial No Get Error!!\n" +
             captureError},
        {"serial not configured",
         cameraLine("NM33-999999", 2),
         {streamOn},
         "[MESSEGE]Camera Connect Success!!\n[MESSEGE]Camera Connect Num = 3\n"
         "[ERROR MESSEGE]Support Outside Camera Connect!!\n" +
             captureError},
        {"empty frame",
         "empty-frame 2 0\n",
         {streamOn},
         connected + "[ERROR MESSEGE]Camera Capture Damage!! = [1], [0], [0]\n" + captureError},
        {"panorama rejected",
         "panorama-fail 1 all\n",
         {changeMode1},
         connected + retryLines("nm30_set_panorama_mode()")},
#ifdef FAKE_VENDOR_SDK
        // The stand-in vendor library answers 1 to open: it is used instead of the rig.
        {"vendor library",
         "",
         {},
         "[ERROR MESSEGE]Camera No Connect!!\n",
         {std::string("camera.sdk.library:") + FAKE_VENDOR_SDK}},
#endif
    };
    // Start them all first: their start-ups overlap.
    std::vector<std::unique_ptr<Octograb>> programs;
    for (const FaultCase& c : cases) {
        const std::string rig =
            cameraLine(kDefaultSerials[0], 0) + cameraLine(kDefaultSerials[1], 1) + c.rigFaults;
        programs.push_back(std::make_unique<Octograb>(
            ns, rig, "fault" + std::to_string(programs.size()), c.options));
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const FaultCase& c = cases[i];
        Octograb& capture = *programs[i];
        SCOPED_TRACE(c.name);
        capture.rtctl({"activate", capture.component()});
        for (const std::vector<std::string>& request : c.requests)
            ASSERT_EQ(capture.call(request[0], request[1], request[2], request[3]).exitCode, 0);
        EXPECT_TRUE(capture.waitForState("ERROR")) << capture.process().describe();
        std::string expected = c.lines;
        const auto rigMark = expected.find("RIG");
        if (rigMark != std::string::npos)
            expected.replace(rigMark, 3, capture.workDir() + "/rig.txt");
        EXPECT_EQ(capture.process().stdoutText(), expected) << capture.process().describe();
    }
}

TEST_F(OctograbProgram, ResetRequestRecoversFiveTimesThenStaysInError)
{
    Octograb capture(ns, cameraLine(kDefaultSerials[0], 0) + "open 1\n");
    ASSERT_EQ(
        capture.call("NM33CameraSystemContServ", "NM33CameraReset", "ReqNM33CaptureReset", "1")
            .exitCode,
        0);
    capture.rtctl({"activate", capture.component()});
    // The first activation and five recoveries each fail at the SDK's open.
    ASSERT_TRUE(capture.process().waitForCount("[ERROR MESSEGE]Camera No Connect!!", 6,
                                               std::chrono::seconds(15)))
        << capture.process().describe();
    ASSERT_TRUE(capture.waitForState("ERROR"));
    std::string expected = "[ERROR MESSEGE]Camera No Connect!!\n";
    for (int count = 1; count <= 5; ++count)
        expected += "[MESSEGE]Recovery Reset Retry Count = " + std::to_string(count) +
            "\n[ERROR MESSEGE]Camera No Connect!!\n";
    EXPECT_EQ(capture.process().stdoutText(), expected);
    const CommandResult reset =
        capture.call("NM33CameraSystemContServ", "NM33CameraReset", "GetNM33CaptureReset");
    EXPECT_EQ(reset.out, "1\n");
}

} // namespace
