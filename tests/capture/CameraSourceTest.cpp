// Camera sources: what a source text names, and the scene cameras.
#include <gtest/gtest.h>

#include "CameraSource.h"
#include "CaptureSettings.h"

using skyplan::CameraSourceSpec;

namespace {

TEST(CameraSource, SourceTextNamesDeviceSceneOrFile)
{
    using Kind = CameraSourceSpec::Kind;
    struct Case {
        const char* text;
        bool ok;
        Kind kind;
        int device;
        const char* path;
        char slot;
    };
    const Case cases[] = {
        {"0", true, Kind::Device, 0, "", 'A'},
        {"7", true, Kind::Device, 7, "", 'A'},
        {"scene:H", true, Kind::Scene, 0, "", 'H'},
        {"frames/A_%03d.png", true, Kind::File, 0, "frames/A_%03d.png", 'A'},
        {"-1", true, Kind::File, 0, "-1", 'A'},
        {"video.avi", true, Kind::File, 0, "video.avi", 'A'},
        {"scene:I", false, Kind::Device, 0, "", 'A'},
        {"scene:", false, Kind::Device, 0, "", 'A'},
        {"scene:AB", false, Kind::Device, 0, "", 'A'},
        {"", false, Kind::Device, 0, "", 'A'},
    };
    for (const Case& c : cases) {
        CameraSourceSpec spec;
        std::string error;
        ASSERT_EQ(skyplan::parseCameraSource(c.text, spec, &error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(spec.kind, c.kind) << c.text;
        EXPECT_EQ(spec.device, c.device) << c.text;
        EXPECT_EQ(spec.path, c.path) << c.text;
        EXPECT_EQ(spec.slot, c.slot) << c.text;
    }
}

TEST(CameraSource, SettingThenRigThenDeviceIndex)
{
    skyplan::CaptureSettings settings;
    settings.sources[1] = "scene:B";
    skyplan::RigDescription rig;
    rig.cameras.resize(3);
    rig.cameras[1].source = "rig-b.avi";
    rig.cameras[2].source = "rig-c.avi";
    EXPECT_EQ(skyplan::cameraSourceText(settings, &rig, 0), "0");
    EXPECT_EQ(skyplan::cameraSourceText(settings, &rig, 1), "scene:B");
    EXPECT_EQ(skyplan::cameraSourceText(settings, &rig, 2), "rig-c.avi");
    EXPECT_EQ(skyplan::cameraSourceText(settings, nullptr, 2), "2");
    EXPECT_EQ(skyplan::cameraSourceText(settings, &rig, 5), "5");
}

TEST(CameraSource, SettingsAreReadByTheirKeys)
{
    const std::map<std::string, std::string> config = {
        {"camera.sdk.rig", "r.txt"},      {"camera.sdk.library", "lib.so"},
        {"camera.sdk.call_log", "c.log"}, {"camera.sdk.symbol.open", "my_open"},
        {"camera.source.7", "scene:A"},   {"camera.source.loop", "Yes"}};
    const auto settings = skyplan::readCaptureSettings([&](const std::string& key) {
        const auto it = config.find(key);
        return it == config.end() ? std::string() : it->second;
    });
    EXPECT_EQ(settings.sdk.rigFile, "r.txt");
    EXPECT_EQ(settings.sdk.library, "lib.so");
    EXPECT_EQ(settings.sdk.callLog, "c.log");
    EXPECT_EQ(settings.sdk.symbols.open, "my_open");
    EXPECT_EQ(settings.sdk.symbols.getId, "nm30_get_id");
    EXPECT_EQ(settings.sources[7], "scene:A");
    EXPECT_EQ(settings.sources[0], "");
    EXPECT_TRUE(settings.loop);
    for (const char* no : {"NO", "", "false", "2", "on", "1"})
        EXPECT_FALSE(skyplan::settingIsTrue(no)) << no;
}

TEST(CameraSource, SceneCameraRendersFramesAndHonoursFaults)
{
    if (!skyplan::sceneCamerasAvailable())
        GTEST_SKIP() << "built without the scene library";
    CameraSourceSpec spec;
    ASSERT_TRUE(skyplan::parseCameraSource("scene:C", spec, nullptr));
    skyplan::CameraFaults faults;
    faults.emptyReads.parse("1");
    skyplan::CameraSource source;
    ASSERT_TRUE(source.open(spec, false, faults, nullptr));
    cv::Mat frame;
    source.read(frame);
    EXPECT_EQ(frame.size(), cv::Size(320, 240));
    EXPECT_EQ(frame.type(), CV_8UC3);
    source.read(frame);
    EXPECT_TRUE(frame.empty());
    faults.openFails = true;
    EXPECT_FALSE(source.open(spec, false, faults, nullptr));
    EXPECT_FALSE(source.isOpened());
}

} // namespace
