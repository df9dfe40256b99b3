// skyplan-tune --capture against the real capture on a simulated rig and the
// real composer, over HTTP as the page uses it: the seams and the fit from the
// newest camera record, one slot's camera frame as a stream, and what it
// answers without a capture or with a port that is not one.
#include "TuneRig.h"

#include "ComposerParameters.h"
#include "scene/SceneCamera.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

using namespace tunetest;

namespace {

nlohmann::json stateOf(TuneProgram& tune)
{
    return nlohmann::json::parse(tune.get("/api/state").body);
}

bool waitForRecords(TuneProgram& tune)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        nlohmann::json capture = stateOf(tune)["capture"];
        if (capture.value("records", 0) > 0)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

} // namespace

TEST(TuneCapture, SeamsFitAndCameraFrameComeFromTheNewestRecord)
{
    TempDir work("tune-capture");
    NamingService ns;
    const std::string rig = writeSceneRig(work);
    ComposerRig composer(ns, work, {}, writePerturbedConfig(work));
    CaptureRig capture(ns, work, rig);
    TuneProgram tune(ns, {"--capture", "Octograb0:MultiCaptureDataOut"});
    ASSERT_TRUE(waitForRecords(tune)) << stateOf(tune).dump() << tune.process().describe();
    EXPECT_EQ(stateOf(tune)["capture"]["connected"], true);

    // The seams of the perturbed placement: B is off, so A-B disagrees.
    HttpAnswer seams = tune.get("/api/seams");
    ASSERT_EQ(seams.status, 200) << seams.body;
    nlohmann::json figures = nlohmann::json::parse(seams.body)["seams"];
    ASSERT_GE(figures.size(), 8u) << seams.body;
    EXPECT_EQ(figures[0]["pair"], "A-B");
    EXPECT_GT(figures[0]["after"].get<double>(), 20.0) << seams.body;

    // The fit is a change request: the page's origin only.
    EXPECT_EQ(tune.post("/api/fit", "").status, 403);
    HttpAnswer fit = tune.postAsPage("/api/fit");
    ASSERT_EQ(fit.status, 200) << fit.body;
    nlohmann::json proposal = nlohmann::json::parse(fit.body);
    const skyplan::ComposerParameters truth;
    ASSERT_EQ(proposal["changes"].size(), std::size_t(skyplan::kIntegerParameterCount));
    for (int i = 0; i < skyplan::kIntegerParameterCount; ++i) {
        const nlohmann::json& change = proposal["changes"][std::size_t(i)];
        EXPECT_EQ(change["name"], skyplan::kComposerParameters[std::size_t(i)].name);
        EXPECT_EQ(change["proposed"], std::to_string(skyplan::integerParameter(truth, i)))
            << change.dump();
        EXPECT_EQ(change["current"], composer.confGet(change["name"])) << change.dump();
    }
    for (const auto& pair : proposal["seams"])
        EXPECT_TRUE(pair["fitted"].get<bool>()) << pair.dump();
    std::cout << "fit from one record over HTTP: " << proposal["seconds"] << " s" << std::endl;
    // Proposed, not applied.
    EXPECT_EQ(composer.confGet("Coord_X_B"), std::to_string(truth.Coord_X_B + 13));

    // Slot C's camera frame: the record's, through JPEG.
    cv::Mat sceneC;
    skyplan::renderSceneCamera('C', 0, sceneC);
    {
        StreamReader camera(tune.port(), "/camera.mjpg?slot=C");
        StreamReader::Frame frame;
        ASSERT_TRUE(camera.waitFor(
            0, 10s, [](const cv::Mat& m) { return !m.empty(); }, frame));
        ASSERT_EQ(frame.image.cols, 320);
        ASSERT_EQ(frame.image.rows, 240);
        EXPECT_LT(meanDifference(frame.image, sceneC, cv::Rect(0, 0, 320, 240)), 4.0);
    }
    HttpAnswer bad = tune.get("/camera.mjpg?slot=Z");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body, "camera.mjpg needs ?slot=A ... H\n");
    EXPECT_EQ(tune.stop(), 0) << tune.process().describe();
}

TEST(TuneCapture, WithoutACaptureOrWithAnotherPortItSaysWhy)
{
    TempDir work("tune-no-capture");
    NamingService ns;
    ComposerRig composer(ns, work, writeFrames(work));
    {
        TuneProgram tune(ns);
        nlohmann::json capture = stateOf(tune)["capture"];
        EXPECT_EQ(capture["available"], false);
        const std::string reason = capture["reason"];
        EXPECT_NE(reason.find("--capture COMP:PORT"), std::string::npos) << reason;
        HttpAnswer fit = tune.postAsPage("/api/fit");
        EXPECT_EQ(fit.status, 409);
        EXPECT_EQ(fit.body, reason + "\n");
        EXPECT_EQ(tune.get("/api/seams").status, 409);
        EXPECT_EQ(tune.get("/camera.mjpg?slot=A").status, 404);
    }
    // The composite is one image, not the eight camera frames.
    TuneProgram tune(ns, {"--capture", "SkyplanComposer0:SkyplanDataOut"});
    std::string problem;
    for (int attempt = 0; attempt < 100 && problem.find("writes") == std::string::npos; ++attempt) {
        problem = stateOf(tune)["capture"]["problem"];
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(problem,
              "SkyplanComposer0:SkyplanDataOut writes IDL:RTC/CameraImage:1.0, not the "
              "eight camera frames");
    HttpAnswer fit = tune.postAsPage("/api/fit");
    EXPECT_EQ(fit.status, 409);
    EXPECT_EQ(fit.body, "no record has arrived from SkyplanComposer0:SkyplanDataOut yet\n");
}
