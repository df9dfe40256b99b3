// Runs scripts/demo for a few seconds without a display (so under Xvfb) and
// checks what a user would look at: the frame-rate lines, the snapshot
// files, that the composite shows the scene's one ground plane with every
// slot in its place, that each camera's frame sits in its own slot, and the
// viewer's screenshot.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <string>
#include <vector>

#include "Composition.h"
#include "NamingService.h"
#include "Process.h"
#include "scene/GroundAgreement.h"
#include "scene/SceneCamera.h"
#include "scene/Yard.h"

namespace skyplan {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::string workDir()
{
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// Where each composite pixel comes from, with the default configuration.
cv::Mat defaultSlotOwners()
{
    std::array<cv::Mat, 8> shades;
    Frames refs;
    for (int s = 0; s < 8; ++s) {
        shades[std::size_t(s)] = slotShadeFrame(s);
        const cv::Mat& f = shades[std::size_t(s)];
        refs[std::size_t(s)] = {f.cols, f.rows, f.data, f.total() * f.elemSize()};
    }
    cv::Mat composite(kCompositeHeight, kCompositeWidth, CV_8UC3);
    ReferenceComposition(1).compose(refs, defaultCompositionSettings(), composite.data, nullptr);
    return slotOwners(composite);
}

double meanAbsDiff(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    const cv::Scalar m = cv::mean(diff);
    return (m[0] + m[1] + m[2]) / 3;
}

class DemoRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        out_ = workDir() + "/run";
        // env -u DISPLAY makes the demo use Xvfb even where a desktop is present.
        test::Process demo("/usr/bin/env",
                           {"-u", "DISPLAY", SKYPLAN_SOURCE_DIR "/scripts/demo", "--no-setup",
                            "--bin", SKYPLAN_BIN_DIR, "--out", out_, "--seconds", "8"},
                           {{}, "", "demo"});
        finished_ = demo.waitExit(150s);
        if (!finished_) {
            demo.signal(SIGTERM); // the demo stops what it started
            demo.waitExit(20s);
        }
        exitCode_ = demo.exitCode();
        output_ = demo.output();
        description_ = demo.describe();
    }
    static std::string out_, output_, description_;
    static bool finished_;
    static int exitCode_;
};
std::string DemoRun::out_, DemoRun::output_, DemoRun::description_;
bool DemoRun::finished_ = false;
int DemoRun::exitCode_ = -1;

TEST_F(DemoRun, FinishesCleanlyAndStopsEverythingItStarted)
{
    ASSERT_TRUE(finished_) << description_;
    EXPECT_EQ(exitCode_, 0) << description_;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(output_, m, std::regex(R"(naming service on 127\.0\.0\.1:(\d+))")))
        << output_;
    EXPECT_FALSE(test::acceptsConnections(std::stoi(m[1]))) << "omniNames still running";
    EXPECT_NE(output_.find("Xvfb"), std::string::npos) << output_;
    // Every process the demo reports starting is gone.
    const std::regex pid(R"(pid (\d+))");
    int reported = 0;
    for (auto it = std::sregex_iterator(output_.begin(), output_.end(), pid);
         it != std::sregex_iterator(); ++it) {
        const pid_t p = std::stoi((*it)[1]);
        EXPECT_NE(kill(p, 0), 0) << "pid " << p << " still runs";
        ++reported;
    }
    EXPECT_EQ(reported, 5) << output_; // omniNames, Xvfb, capture, composer, viewer
}

TEST_F(DemoRun, CaptureAndComposerPrintFrameRates)
{
    for (const char* program : {"capture", "composer"}) {
        const std::regex line(std::string(program) + R"( *\| \[MESSEGE\][0-9.]+FPS)");
        EXPECT_TRUE(std::regex_search(output_, line)) << program << " printed no frame rate:\n"
                                                      << output_;
    }
}

TEST_F(DemoRun, CaptureSnapshotHoldsEightFramesOfOneMoment)
{
    const std::string dir = out_ + "/CaptureOutPut";
    const std::regex name(R"(Capture([A-H])_(\d{14})_(\d+)\.jpg)");
    std::map<char, std::string> stampOf;
    for (const std::string& file : filesIn(dir)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(file, m, name)) << file;
        stampOf[m[1].str()[0]] = m[2].str() + "_" + m[3].str();
        const cv::Mat img = cv::imread(dir + "/" + file);
        EXPECT_EQ(img.size(), cv::Size(320, 240)) << file;
    }
    ASSERT_EQ(stampOf.size(), 8u) << "one file per slot A..H expected in " << dir;
    for (const auto& [slot, stamp] : stampOf)
        EXPECT_EQ(stamp, stampOf['A']) << slot;
}

// The rig plugs the cameras in out of slot order; each saved frame must
// still look most like its own slot's scene camera.
TEST_F(DemoRun, EachCameraFrameLandsInItsSlot)
{
    std::array<cv::Mat, 8> scene;
    for (int s = 0; s < 8; ++s)
        renderSceneCamera(char('A' + s), 0, scene[std::size_t(s)]);
    for (const std::string& file : filesIn(out_ + "/CaptureOutPut")) {
        const cv::Mat img = cv::imread(out_ + "/CaptureOutPut/" + file);
        ASSERT_FALSE(img.empty()) << file;
        int best = -1;
        double bestDiff = 1e9;
        for (int s = 0; s < 8; ++s) {
            const double d = meanAbsDiff(img, scene[std::size_t(s)]);
            if (d < bestDiff)
                bestDiff = d, best = s;
        }
        EXPECT_EQ(char('A' + best), file[7])
            << file << " looks like scene camera " << char('A' + best);
    }
}

TEST_F(DemoRun, CompositeShowsTheSceneWithEverySlotInPlace)
{
    const std::string dir = out_ + "/SkyplanOutPut";
    const std::vector<std::string> files = filesIn(dir);
    ASSERT_FALSE(files.empty()) << "no composite snapshot in " << dir;
    for (const std::string& file : files)
        EXPECT_TRUE(std::regex_match(file, std::regex(R"(Skyplan_\d{14}_\d+\.jpg)"))) << file;
    const cv::Mat composite = cv::imread(dir + "/" + files.front());
    ASSERT_EQ(composite.size(), cv::Size(471, 495));

    // The snapshot's moment is unknown, so the moving objects' paths are left out.
    cv::Mat owners = defaultSlotOwners();
    owners.setTo(cv::Scalar(kNoSlot), YardObjects::paths());
    cv::Mat ground;
    renderGroundPlane(0, ground);
    const GroundAgreement a = compareWithGround(composite, ground, owners);
    EXPECT_GT(a.coveredFraction, 0.5);
    for (int s = 0; s < 8; ++s)
        EXPECT_LT(a.meanAbsDiff[std::size_t(s)], kSceneAgreementBound) << "slot " << char('A' + s);
}

TEST_F(DemoRun, ViewerScreenshotShowsNineWindowsInTheirPlaces)
{
    const cv::Mat shot = cv::imread(out_ + "/viewer.png");
    ASSERT_FALSE(shot.empty()) << "no viewer screenshot";
    ASSERT_GE(shot.cols, 1080);
    ASSERT_GE(shot.rows, 570);
    const std::vector<std::string> files = filesIn(out_ + "/SkyplanOutPut");
    ASSERT_FALSE(files.empty());

    // The overhead window, 240 x 180 at (620, 220), shows the composite scaled.
    cv::Mat scaled;
    cv::resize(cv::imread(out_ + "/SkyplanOutPut/" + files.front()), scaled, cv::Size(240, 180), 0,
               0, cv::INTER_AREA);
    EXPECT_LT(meanAbsDiff(shot(cv::Rect(620, 220, 240, 180)), scaled), 25.0);

    // Each camera window, 160 x 120 on the 3 x 3 grid, looks most like its own
    // slot's camera.
    const cv::Point corner[8] = {{660, 50},  {920, 50},  {920, 250}, {920, 450},
                                 {660, 450}, {400, 450}, {400, 250}, {400, 50}};
    std::array<cv::Mat, 8> cameras;
    for (int s = 0; s < 8; ++s) {
        cv::Mat frame;
        renderSceneCamera(char('A' + s), 0, frame);
        cv::resize(frame, cameras[std::size_t(s)], cv::Size(160, 120), 0, 0, cv::INTER_AREA);
    }
    for (int w = 0; w < 8; ++w) {
        const cv::Mat window = shot(cv::Rect(corner[w], cv::Size(160, 120)));
        int best = 0;
        for (int s = 1; s < 8; ++s)
            if (meanAbsDiff(window, cameras[std::size_t(s)]) <
                meanAbsDiff(window, cameras[std::size_t(best)]))
                best = s;
        EXPECT_EQ(char('A' + best), char('A' + w)) << "window of slot " << char('A' + w);
        EXPECT_LT(meanAbsDiff(window, cameras[std::size_t(w)]), 25.0)
            << "window of slot " << char('A' + w);
    }
}

} // namespace
} // namespace skyplan
