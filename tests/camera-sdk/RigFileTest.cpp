// The rig file: what each keyword scripts, and one clear line per bad file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "RigFixture.h"
#include "camerasdk/CameraSdk.h"

using skyplan::RigDescription;

namespace {

TEST(RigFile, ReadsEveryKeyword)
{
    std::istringstream in("# a rig\n"
                          "camera NM33-1 frames/a_%02d.png   # comment after a value\n"
                          "camera \"NM33-2 \"\n"
                          "camera \"\" 3\n"
                          "open 1 0\n"
                          "count 0 0 3\n"
                          "id-null 2 0-5,9\n"
                          "panorama-fail 1 2- 4\n"
                          "device-fail 3\n"
                          "empty-frame 1 0,4\n");
    RigDescription rig;
    std::string error;
    ASSERT_TRUE(skyplan::parseRig(in, "r", rig, &error)) << error;
    ASSERT_EQ(rig.cameras.size(), 3u);
    EXPECT_EQ(rig.cameras[0].serial, "NM33-1");
    EXPECT_EQ(rig.cameras[0].source, "frames/a_%02d.png");
    EXPECT_EQ(rig.cameras[1].serial, "NM33-2 ");
    EXPECT_EQ(rig.cameras[2].serial, "");
    EXPECT_EQ(rig.cameras[2].source, "3");
    EXPECT_EQ(rig.openResults, (std::vector<int>{1, 0}));
    EXPECT_EQ(rig.countResults, (std::vector<int>{0, 0, 3}));
    EXPECT_TRUE(rig.cameras[1].nullIdAttempts.contains(5));
    EXPECT_FALSE(rig.cameras[1].nullIdAttempts.contains(6));
    EXPECT_TRUE(rig.cameras[1].nullIdAttempts.contains(9));
    EXPECT_FALSE(rig.cameras[1].nullIdAttempts.contains(10));
    EXPECT_FALSE(rig.cameras[0].panoramaFailAttempts.contains(1));
    EXPECT_TRUE(rig.cameras[0].panoramaFailAttempts.contains(1000000));
    EXPECT_EQ(rig.cameras[0].panoramaFailResult, 4);
    EXPECT_TRUE(rig.cameras[2].deviceFails);
    EXPECT_FALSE(rig.cameras[0].deviceFails);
    EXPECT_TRUE(rig.cameras[0].emptyFrameReads.contains(4));
    EXPECT_FALSE(rig.cameras[0].emptyFrameReads.contains(3));
}

struct BadCase {
    const char* text;
    const char* expectedError;
};

TEST(RigFile, BadLineNamesFileAndLine)
{
    const BadCase cases[] = {
        {"camra X\n", "r.txt:1: unknown keyword \"camra\""},
        {"camera A\ncamera\n", "r.txt:2: wrong number of values after \"camera\""},
        {"camera A src extra\n", "r.txt:1: wrong number of values after \"camera\""},
        {"camera \"A\n", "r.txt:1: unterminated quote"},
        {"open x\n", "r.txt:1: \"x\" is not an integer"},
        {"count\n", "r.txt:1: wrong number of values after \"count\""},
        {"count 99999999999\n", "r.txt:1: \"99999999999\" is not an integer"},
        {"camera A\nid-null 2 0\n", "r.txt:2: camera \"2\" is not a camera number declared above"},
        {"id-null 1 0\ncamera A\n", "r.txt:1: camera \"1\" is not a camera number declared above"},
        {"camera A\nid-null 1 5-2\n",
         "r.txt:2: \"5-2\" is not a list of attempts such as 0-5, 2, 1,3 or all"},
        {"camera A\nid-null 1 -3\n",
         "r.txt:2: \"-3\" is not a list of attempts such as 0-5, 2, 1,3 or all"},
        {"camera A\nempty-frame 1 1,,2\n",
         "r.txt:2: \"1,,2\" is not a list of attempts such as 0-5, 2, 1,3 or all"},
        {"camera A\npanorama-fail 1 0 0\n",
         "r.txt:2: a failing result must be a non-zero integer, not \"0\""},
        {"camera A\ndevice-fail 1 2\n", "r.txt:2: wrong number of values after \"device-fail\""},
    };
    for (const BadCase& c : cases) {
        std::istringstream in(c.text);
        RigDescription rig;
        std::string error;
        EXPECT_FALSE(skyplan::parseRig(in, "r.txt", rig, &error)) << c.text;
        EXPECT_EQ(error, c.expectedError) << c.text;
    }
}

TEST(RigFile, ScriptedSequencesRepeatTheirLastValue)
{
    auto rig = rigFromText("camera A\nopen 1 3 0\ncount 0 2\n");
    EXPECT_EQ(rig.open(), 1);
    EXPECT_EQ(rig.open(), 3);
    EXPECT_EQ(rig.open(), 0);
    EXPECT_EQ(rig.open(), 0);
    EXPECT_EQ(rig.nm30_get_number(), 0);
    EXPECT_EQ(rig.nm30_get_number(), 2);
    EXPECT_EQ(rig.nm30_get_number(), 2);
}

TEST(RigFile, FileSourcesAreRelativeToTheRigFile)
{
    std::ofstream("rig-relative.txt")
        << "camera A shots/%03d.png\ncamera B 2\ncamera C scene:C\ncamera D /abs/x.avi\n";
    RigDescription rig;
    std::string error;
    ASSERT_TRUE(skyplan::loadRigFile("./rig-relative.txt", rig, &error)) << error;
    EXPECT_EQ(rig.cameras[0].source, "./shots/%03d.png");
    EXPECT_EQ(rig.cameras[1].source, "2");
    EXPECT_EQ(rig.cameras[2].source, "scene:C");
    EXPECT_EQ(rig.cameras[3].source, "/abs/x.avi");
}

TEST(CameraSdk, MissingRigFileFailsWithOneLineAndLoadsLater)
{
    skyplan::CameraSdk sdk;
    skyplan::SdkSettings settings;
    settings.rigFile = "rig-later.txt";
    std::remove("rig-later.txt");
    std::string error;
    EXPECT_FALSE(sdk.load(settings, &error));
    EXPECT_EQ(error, "rig-later.txt:0: cannot open the rig file");
    EXPECT_FALSE(sdk.loaded());
    EXPECT_NE(sdk.open(), 0);
    EXPECT_NE(sdk.open(), 1); // an unloaded SDK never claims "no camera"

    std::ofstream("rig-later.txt") << "camera X\n";
    EXPECT_TRUE(sdk.load(settings, &error));
    EXPECT_EQ(sdk.open(), 0);
    EXPECT_STREQ(sdk.nm30_get_id(1), "X");
}

TEST(CameraSdk, DefaultRigHoldsTheEightDefaultSerials)
{
    skyplan::CameraSdk sdk;
    ASSERT_TRUE(sdk.load({}, nullptr));
    EXPECT_EQ(sdk.nm30_get_number(), 8);
    EXPECT_STREQ(sdk.nm30_get_id(1), "NM33-036233");
    EXPECT_STREQ(sdk.nm30_get_id(8), "NM33-036286");
    EXPECT_EQ(sdk.nm30_get_id(9), nullptr);
}

TEST(CameraSdk, CallLogHasOneLinePerCall)
{
    std::remove("calls.log");
    {
        skyplan::CameraSdk sdk;
        skyplan::SdkSettings settings;
        settings.callLog = "calls.log";
        ASSERT_TRUE(sdk.load(settings, nullptr));
        sdk.open();
        sdk.nm30_get_id(3);
        sdk.nm30_set_panorama_mode(2, 11);
        sdk.nm30_get_id(12);
    }
    std::ifstream in("calls.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "open() = 0\n"
              "nm30_get_id(3) = \"NM33-036236\"\n"
              "nm30_set_panorama_mode(2, 11) = 0\n"
              "nm30_get_id(12) = null\n");
}

TEST(SimulatedRig, RecordKeepsTheLatestCallsAndTheLogGetsThemAll)
{
    // A day of capture asks for serials in every cycle: the record must not grow with it.
    std::ostringstream log;
    std::istringstream rig_text("camera NM33-000001\n");
    RigDescription description;
    std::string error;
    ASSERT_TRUE(skyplan::parseRig(rig_text, "test-rig", description, &error)) << error;
    skyplan::SimulatedRig rig(description, &log);
    const std::size_t asked = 3 * skyplan::SimulatedRig::keptCalls + 7;
    for (std::size_t i = 0; i < asked; ++i)
        rig.nm30_get_id(i % 2 == 0 ? 1 : 2);
    rig.close();
    const std::vector<skyplan::SdkCall> kept = rig.calls();
    ASSERT_EQ(kept.size(), skyplan::SimulatedRig::keptCalls);
    EXPECT_EQ(rig.callCount(), asked + 1);
    EXPECT_EQ(kept.back().operation, "close");
    // asked is odd: the last query before close was camera 1, the one before it camera 2.
    EXPECT_EQ(describeCall(kept[kept.size() - 2]), "nm30_get_id(1) = \"NM33-000001\"");
    EXPECT_EQ(describeCall(kept[kept.size() - 3]), "nm30_get_id(2) = null");
    std::size_t lines = 0;
    for (char c : log.str())
        lines += c == '\n';
    EXPECT_EQ(lines, asked + 1);
}

} // namespace
