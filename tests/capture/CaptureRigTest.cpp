// The capture pass on a simulated rig: discovery faults, slot assignment,
// failures of a pass, change mode, snapshots.
#include <gtest/gtest.h>

#include <filesystem>

#include "CaptureRigFixture.h"

using skyplan::CaptureAction;

namespace {

std::string retryLines(const char* operation)
{
    std::string lines;
    for (int i = 0; i < 6; ++i)
        lines += std::string("[debug]SSK Error ") + operation + " = [" + std::to_string(i) +
            "]RetryCnt\n";
    return lines;
}

std::string connectedLines(int count)
{
    return "[MESSEGE]Camera Connect Success!!\n[MESSEGE]Camera Connect Num = " +
        std::to_string(count) + "\n";
}

const std::string kConnected3 = connectedLines(3);

std::string threeCameras()
{
    return cameraLine(kDefaultSerials[0], 0) + cameraLine(kDefaultSerials[1], 1) +
        cameraLine(kDefaultSerials[2], 2);
}

struct ActivationCase {
    const char* name;
    std::string rig;
    std::string console;
};

TEST(CaptureRigActivation, FaultsPrintTheirLinesAndFail)
{
    const std::string outOfRange =
        "[ERROR MESSEGE]Camera No Connect Or Connection Out Of Range!!\n";
    std::string nine;
    for (int k = 0; k < 9; ++k)
        nine += cameraLine("S" + std::to_string(k), k);
    const ActivationCase cases[] = {
        {"no camera at open", threeCameras() + "open 1\n", "[ERROR MESSEGE]Camera No Connect!!\n"},
        {"open error", threeCameras() + "open 7\n", "[ERROR MESSEGE]Camera Connect Error!!\n"},
        {"count 0 six times", threeCameras() + "count 0\n",
         retryLines("nm30_get_number()") + outOfRange},
        {"no cameras in the rig", "", retryLines("nm30_get_number()") + outOfRange},
        {"nine cameras", nine, outOfRange},
        {"negative count", threeCameras() + "count -1\n", outOfRange},
        {"third device does not open", threeCameras() + "device-fail 3\n",
         kConnected3 + "[ERROR MESSEGE]Camera Open Error = 2\n"},
        {"missing sequence", "camera A seq/none_%03d.png\n",
         "[MESSEGE]Camera Connect Success!!\n[MESSEGE]Camera Connect Num = 1\n[ERROR "
         "MESSEGE]Camera Open Error = 0\n"},
        {"bad scene slot", "camera A scene:Z\n",
         "[MESSEGE]Camera Connect Success!!\n[MESSEGE]Camera Connect Num = 1\n"
         "[ERROR MESSEGE]Camera Source Error = 0: camera source \"scene:Z\" names no scene camera "
         "A to H\n"
         "[ERROR MESSEGE]Camera Open Error = 0\n"},
        {"rig file does not parse", "camera A\nbogus 1\n",
         "[ERROR MESSEGE]Camera SDK Load Error = rig.txt:2: unknown keyword \"bogus\"\n"},
    };
    for (const ActivationCase& c : cases) {
        RigHarness h(c.rig);
        EXPECT_FALSE(h.activate()) << c.name;
        EXPECT_EQ(h.takeConsole(), c.console) << c.name;
    }
}

TEST(CaptureRigActivation, NineCamerasLeaveACountThatReleaseRefuses)
{
    std::string nine;
    for (int k = 0; k < 9; ++k)
        nine += cameraLine("S" + std::to_string(k), k);
    RigHarness h(nine);
    EXPECT_FALSE(h.activate());
    EXPECT_EQ(h.rig.cameraNum(), 9u);
    EXPECT_FALSE(h.rig.releaseCameras());
    EXPECT_FALSE(h.rig.applyChangeMode());
}

TEST(CaptureRigActivation, RetriedOpenSucceedsOnTheNextActivation)
{
    RigHarness h(threeCameras() + "open 1 0\ncount 0 0 3\n");
    EXPECT_FALSE(h.activate());
    EXPECT_EQ(h.takeConsole(), "[ERROR MESSEGE]Camera No Connect!!\n");
    EXPECT_TRUE(h.activate());
    EXPECT_EQ(h.takeConsole(),
              "[debug]SSK Error nm30_get_number() = [0]RetryCnt\n"
              "[debug]SSK Error nm30_get_number() = [1]RetryCnt\n" +
                  kConnected3);
    EXPECT_TRUE(h.hardware.devices[2].isOpened());
    EXPECT_FALSE(h.hardware.devices[3].isOpened());
}

TEST(CaptureRigPass, ShuffledSerialsFillTheirSlotsBitExact)
{
    // Camera k reports the serial configured for slot order[k].
    const int order[8] = {5, 2, 7, 0, 3, 6, 1, 4};
    std::string rig;
    for (int k = 0; k < 8; ++k)
        rig += cameraLine(kDefaultSerials[order[k]], k);
    RigHarness h(rig);
    ASSERT_TRUE(h.activate());
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(h.rig.captureAll(CaptureAction::Stream)) << h.console.str();
        ASSERT_EQ(h.record.images.length(), 8u);
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(sameBytes(h.record.images[order[k]], CameraFrames::get().frame(k, frame)))
                << "camera " << k << " frame " << frame;
    }
    EXPECT_EQ(h.callsOf("nm30_get_id").size(), 16u); // one query per frame
}

TEST(CaptureRigPass, FewerCamerasLeaveEmptySlots)
{
    RigHarness h(cameraLine(kDefaultSerials[6], 0) + cameraLine(kDefaultSerials[1], 1));
    ASSERT_TRUE(h.activate());
    ASSERT_TRUE(h.rig.captureAll(CaptureAction::Stream));
    for (int slot = 0; slot < 8; ++slot) {
        const bool served = slot == 6 || slot == 1;
        EXPECT_EQ(h.record.images[slot].width != 0, served) << slot;
        EXPECT_EQ(h.record.images[slot].height != 0, served) << slot;
    }
    // Only the connected cameras are asked for their serial numbers.
    for (const auto& call : h.callsOf("nm30_get_id"))
        EXPECT_LE(call.camera, 2);
}

TEST(CaptureRigPass, ConfiguredSerialChangesTakeEffectAtTheNextFrame)
{
    RigHarness h(cameraLine("NEW-SERIAL", 0));
    ASSERT_TRUE(h.activate());
    EXPECT_FALSE(h.rig.captureAll(CaptureAction::Stream));
    h.serials[4] = "NEW-SERIAL";
    EXPECT_TRUE(h.rig.captureAll(CaptureAction::Stream));
    EXPECT_TRUE(sameBytes(h.record.images[4], CameraFrames::get().frame(0, 1)));
}

struct PassFailure {
    const char* name;
    std::string rig;
    std::string console;
    std::vector<int> filledSlots; // slots holding a frame after the failed pass
};

TEST(CaptureRigPass, FailuresEndThePassWhereTheyHappen)
{
    const std::string two = cameraLine(kDefaultSerials[3], 0);
    const PassFailure cases[] = {
        {"unknown serial",
         two + cameraLine("NM33-999999", 1) + cameraLine(kDefaultSerials[0], 2),
         "[ERROR MESSEGE]Support Outside Camera Connect!!\n",
         {3}},
        {"trailing space",
         two + cameraLine(std::string(kDefaultSerials[0]) + " ", 1),
         "[ERROR MESSEGE]Support Outside Camera Connect!!\n",
         {3}},
        {"lower case",
         two + cameraLine("nm33-036233", 1),
         "[ERROR MESSEGE]Support Outside Camera Connect!!\n",
         {3}},
        {"null identifier six times",
         two + cameraLine(kDefaultSerials[0], 1) + "id-null 2 0-5\n",
         retryLines("nm30_get_id()") + "[ERROR MESSEGE]Serial No Get Error!!\n",
         {3}},
        {"empty frame",
         two + cameraLine(kDefaultSerials[0], 1) + "empty-frame 2 0\n",
         "[ERROR MESSEGE]Camera Capture Damage!! = [0], [0], [0]\n",
         {3}},
        {"empty frame on the first camera",
         two + "empty-frame 1 0\n",
         "[ERROR MESSEGE]Camera Capture Damage!! = [3], [0], [0]\n",
         {}},
    };
    for (const PassFailure& c : cases) {
        RigHarness h(c.rig);
        ASSERT_TRUE(h.activate()) << c.name;
        h.takeConsole();
        EXPECT_FALSE(h.rig.captureAll(CaptureAction::Stream)) << c.name;
        EXPECT_EQ(h.takeConsole(), c.console) << c.name;
        for (int slot = 0; slot < 8; ++slot) {
            const bool filled =
                std::find(c.filledSlots.begin(), c.filledSlots.end(), slot) != c.filledSlots.end();
            EXPECT_EQ(h.record.images[slot].width != 0, filled) << c.name << " slot " << slot;
        }
    }
}

TEST(CaptureRigPass, NullIdentifiersThatRecoverWithinSixAttempts)
{
    RigHarness h(cameraLine(kDefaultSerials[0], 0) + "id-null 1 0-4\n");
    ASSERT_TRUE(h.activate());
    h.takeConsole();
    EXPECT_TRUE(h.rig.captureAll(CaptureAction::Stream));
    EXPECT_EQ(countLinesStartingWith(h.takeConsole(), "[debug]SSK Error nm30_get_id() = ["), 5);
}

TEST(CaptureRigPass, SequenceEndGivesAnEmptyFrameUnlessLooping)
{
    for (bool loop : {false, true}) {
        RigHarness h(cameraLine(kDefaultSerials[0], 0), loop);
        ASSERT_TRUE(h.activate());
        for (int i = 0; i < CameraFrames::kFrames; ++i)
            ASSERT_TRUE(h.rig.captureAll(CaptureAction::Stream));
        h.takeConsole();
        EXPECT_EQ(h.rig.captureAll(CaptureAction::Stream), loop);
        if (loop)
            EXPECT_TRUE(sameBytes(h.record.images[0], CameraFrames::get().frame(0, 0)));
        else
            EXPECT_EQ(h.takeConsole(), "[ERROR MESSEGE]Camera Capture Damage!! = [0], [0], [0]\n");
    }
}

skyplan::CaptureSettings rigSettings(double fps, bool timestamps)
{
    skyplan::CaptureSettings settings;
    settings.sdk.rigFile = "rig.txt";
    settings.fps = fps;
    settings.timestamps = timestamps;
    return settings;
}

// Image sequences run at camera.source.fps, or at the timing of a
// stamps.csv beside them; never as fast as the passes could go.
TEST(CaptureRigPass, PacedByStampsBesideTheSequenceElseByTheRate)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        const char* stamps; // written beside the sequences; null: none
        std::vector<std::chrono::milliseconds> gaps;
        const char* console;
    };
    const Case cases[] = {
        {"rate", nullptr, {20ms, 20ms}, ""},
        {"stamps", "record,stamp,arrival\n0,5.0,9\n1,5.1,9\n2,5.15,9\n", {100ms, 50ms}, ""},
        {"bad stamps",
         "0,5.0,9\n1,five,9\n",
         {20ms, 20ms},
         "[ERROR MESSEGE]Camera Stamps Error = seq/stamps.csv: line 2: expected record number, "
         "stamp, "
         "arrival time; pacing at 50 frames per second\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("seq/stamps.csv");
        if (c.stamps)
            std::ofstream("seq/stamps.csv") << c.stamps;
        RigHarness h(cameraLine(kDefaultSerials[0], 0));
        h.rig.configure(rigSettings(50, false));
        ASSERT_TRUE(h.activate()) << c.name;
        for (std::size_t i = 0; i <= c.gaps.size(); ++i)
            ASSERT_TRUE(h.rig.captureAll(CaptureAction::Stream)) << c.name;
        ASSERT_EQ(h.waits.size(), c.gaps.size() + 1) << c.name;
        for (std::size_t i = 0; i < c.gaps.size(); ++i)
            EXPECT_EQ(h.waits[i + 1] - h.waits[i], c.gaps[i]) << c.name << ", pass " << i + 1;
        EXPECT_EQ(h.takeConsole(), connectedLines(1) + c.console) << c.name;
    }
    std::filesystem::remove("seq/stamps.csv");
}

TEST(CaptureRigPass, TimestampsStampTheRecordAndEveryImageOncePerPass)
{
    for (bool on : {false, true}) {
        RigHarness h(cameraLine(kDefaultSerials[2], 0));
        h.rig.configure(rigSettings(1000, on));
        int calls = 0;
        h.rig.setWallClock([&calls] {
            RTC::Time t;
            t.sec = 1700000000u + static_cast<CORBA::ULong>(++calls);
            t.nsec = 250u;
            return t;
        });
        ASSERT_TRUE(h.activate());
        // Without the setting the stamps stay whatever they were.
        h.record.tm.sec = h.record.tm.nsec = 7;
        for (int k = 0; k < 8; ++k)
            h.record.images[k].tm.sec = h.record.images[k].tm.nsec = 7;
        for (int pass = 1; pass <= 2; ++pass) {
            ASSERT_TRUE(h.rig.captureAll(CaptureAction::Stream));
            const CORBA::ULong sec = on ? 1700000000u + static_cast<CORBA::ULong>(pass) : 7u;
            const CORBA::ULong nsec = on ? 250u : 7u;
            EXPECT_EQ(h.record.tm.sec, sec) << on;
            EXPECT_EQ(h.record.tm.nsec, nsec) << on;
            for (int k = 0; k < 8; ++k) { // empty slots too
                EXPECT_EQ(h.record.images[k].tm.sec, sec) << on << " slot " << k;
                EXPECT_EQ(h.record.images[k].tm.nsec, nsec) << on << " slot " << k;
            }
        }
        EXPECT_EQ(calls, on ? 2 : 0);
    }
}

TEST(CaptureRigChangeMode, SentToEveryCameraOnlyInCaptureMode1)
{
    RigHarness h(threeCameras());
    ASSERT_TRUE(h.activate());
    CaptureAction action;
    ASSERT_TRUE(h.rig.readControlRequests({2, 0, 0}, action));
    EXPECT_TRUE(h.callsOf("nm30_set_panorama_mode").empty());
    ASSERT_TRUE(h.rig.readControlRequests({2, 1, 0}, action));
    ASSERT_TRUE(h.rig.readControlRequests({1, 1, 0}, action)); // 1 and 2 both send 11
    ASSERT_TRUE(h.rig.readControlRequests({0, 1, 0}, action));
    std::vector<std::pair<int, int>> sent;
    for (const auto& call : h.callsOf("nm30_set_panorama_mode"))
        sent.push_back({call.camera, call.mode});
    EXPECT_EQ(sent,
              (std::vector<std::pair<int, int>>{
                  {1, 11}, {2, 11}, {3, 11}, {1, 11}, {2, 11}, {3, 11}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST(CaptureRigChangeMode, RejectedSwitchStopsAtThatCamera)
{
    RigHarness h(threeCameras() + "panorama-fail 2 all\n");
    ASSERT_TRUE(h.activate());
    h.takeConsole();
    CaptureAction action;
    EXPECT_FALSE(h.rig.readControlRequests({1, 1, 1}, action));
    EXPECT_EQ(h.takeConsole(), retryLines("nm30_set_panorama_mode()"));
    const auto calls = h.callsOf("nm30_set_panorama_mode");
    ASSERT_EQ(calls.size(), 7u); // camera 1 once, camera 2 six times, camera 3 never
    EXPECT_EQ(calls.back().camera, 2);
    EXPECT_EQ(h.rig.control().changeMode, 1);
    // The failed change mode is not sent again; the trigger is seen now.
    EXPECT_TRUE(h.rig.readControlRequests({1, 1, 1}, action));
    EXPECT_EQ(action, CaptureAction::Stream);
    EXPECT_EQ(h.callsOf("nm30_set_panorama_mode").size(), 7u);
}

TEST(CaptureRigSerials, TwoSlotsWithOneSerialAreRefusedWhenCheckedAndWhenChanged)
{
    RigHarness h(cameraLine(kDefaultSerials[0], 0));
    EXPECT_TRUE(h.rig.checkSerials(false));
    h.serials[5] = kDefaultSerials[2];
    const std::string line =
        "[ERROR MESSEGE]Serial No Duplicate Error!! = [C], [F]: SerialNo_C and SerialNo_F are both "
        "\"NM33-036236\"\n";
    EXPECT_FALSE(h.rig.checkSerials(true));
    EXPECT_EQ(h.takeConsole(), line);
    // Unchanged since the last check: nothing new to say until activation checks again.
    EXPECT_TRUE(h.rig.checkSerials(true));
    EXPECT_FALSE(h.rig.checkSerials(false));
    EXPECT_EQ(h.takeConsole(), line);
    h.serials[5] = kDefaultSerials[5];
    EXPECT_TRUE(h.rig.checkSerials(true));
    EXPECT_EQ(h.takeConsole(), "");
}

class CaptureRigSnapshot : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove_all("CaptureOutPut"); }
    void TearDown() override { std::filesystem::remove_all("CaptureOutPut"); }

    static std::vector<std::string> files()
    {
        std::vector<std::string> names;
        if (std::filesystem::exists("CaptureOutPut"))
            for (const auto& entry : std::filesystem::directory_iterator("CaptureOutPut"))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CaptureRigSnapshot, OneFilePerServedSlotSharingOneStamp)
{
    RigHarness h(cameraLine(kDefaultSerials[2], 0) + cameraLine(kDefaultSerials[7], 1));
    ASSERT_TRUE(h.activate());
    ASSERT_TRUE(h.rig.captureAll(CaptureAction::Snapshot));
    ASSERT_TRUE(h.rig.captureAll(CaptureAction::Snapshot));
    h.now.tm_sec = 10;
    ASSERT_TRUE(h.rig.captureAll(CaptureAction::Snapshot));
    EXPECT_EQ(files(),
              (std::vector<std::string>{
                  "CaptureC_20240305140709_0.jpg", "CaptureC_20240305140709_1.jpg",
                  "CaptureC_20240305140710_0.jpg", "CaptureH_20240305140709_0.jpg",
                  "CaptureH_20240305140709_1.jpg", "CaptureH_20240305140710_0.jpg"}));
    const cv::Mat saved = cv::imread("CaptureOutPut/CaptureH_20240305140710_0.jpg");
    EXPECT_EQ(saved.size(), CameraFrames::get().frame(1, 2).size());
    // A stream pass writes no files (the sequences have three frames: loop off, so
    // this fourth read is empty and the pass fails before any write).
    EXPECT_FALSE(h.rig.captureAll(CaptureAction::Stream));
    EXPECT_EQ(files().size(), 6u);
}

TEST_F(CaptureRigSnapshot, DeactivationRestartsTheSequence)
{
    RigHarness h(cameraLine(kDefaultSerials[0], 0), true);
    ASSERT_TRUE(h.activate());
    ASSERT_TRUE(h.rig.captureAll(CaptureAction::Snapshot));
    ASSERT_TRUE(h.rig.captureAll(CaptureAction::Snapshot));
    EXPECT_EQ(h.rig.snapshot().sequence(), 1);
    h.rig.forgetRequests();
    ASSERT_TRUE(h.activate());
    ASSERT_TRUE(h.rig.captureAll(CaptureAction::Snapshot));
    EXPECT_EQ(h.rig.snapshot().sequence(), 0);
    EXPECT_EQ(files(),
              (std::vector<std::string>{"CaptureA_20240305140709_0.jpg",
                                        "CaptureA_20240305140709_1.jpg"}));
}

TEST_F(CaptureRigSnapshot, AFileNamedLikeTheFolderFailsEverySnapshot)
{
    std::ofstream("CaptureOutPut") << "not a folder";
    RigHarness h(cameraLine(kDefaultSerials[0], 0));
    ASSERT_TRUE(h.activate());
    h.takeConsole();
    EXPECT_FALSE(h.rig.captureAll(CaptureAction::Snapshot));
    EXPECT_EQ(h.takeConsole(),
              "[ERROR MESSEGE]Camera Capture File Create Error!!\n"
              "[ERROR MESSEGE]Camera Capture Snapshot Discarded: slot A could not be written; no "
              "file of this "
              "snapshot was kept\n");
    std::filesystem::remove("CaptureOutPut");
}

TEST_F(CaptureRigSnapshot, ALaterCameraThatFailsLeavesNoFileOfTheSnapshot)
{
    // The second camera's first frame is empty: the first camera's file was
    // already written, and must go with the failed pass.
    RigHarness h(cameraLine(kDefaultSerials[0], 0) + cameraLine(kDefaultSerials[1], 1) +
                 "empty-frame 2 0\n");
    ASSERT_TRUE(h.activate());
    EXPECT_FALSE(h.rig.captureAll(CaptureAction::Snapshot));
    EXPECT_EQ(files(), std::vector<std::string>{});
    ASSERT_TRUE(h.rig.captureAll(CaptureAction::Snapshot));
    EXPECT_EQ(files(),
              (std::vector<std::string>{"CaptureA_20240305140709_1.jpg",
                                        "CaptureB_20240305140709_1.jpg"}));
}

TEST_F(CaptureRigSnapshot, SlotAboveSevenIsRefused)
{
    RigHarness h(cameraLine(kDefaultSerials[0], 0));
    EXPECT_FALSE(h.rig.saveSnapshot(8));
    EXPECT_EQ(h.takeConsole(), "[ERROR MESSEGE]Camera No Connect Or Connection Out Of Range!!\n");
    EXPECT_FALSE(h.rig.captureCamera(8, CaptureAction::Stream));
    EXPECT_EQ(h.takeConsole(), "[ERROR MESSEGE]Camera No Connect Or Connection Out Of Range!!\n");
}

} // namespace
