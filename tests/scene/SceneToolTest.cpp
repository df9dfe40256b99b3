// skyplan-scene writes the frames the scene library renders, losslessly,
// and refuses bad command lines without writing anything.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "Commands.h"
#include "TempDir.h"
#include "scene/SceneCamera.h"

namespace skyplan {
namespace {

bool exists(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0;
}

test::CommandResult runTool(const std::vector<std::string>& args)
{
    return test::runProgram(test::binPath("skyplan-scene"), args);
}

TEST(SceneTool, WritesEverySlotAndTheGroundFrameByFrame)
{
    test::TempDir dir("scene");
    const test::CommandResult r = runTool({"--out", dir.path(), "--frames", "2", "--first", "40"});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    for (int n = 0; n < 2; ++n) {
        const std::string name = "/00000" + std::to_string(n) + ".png";
        for (char slot = 'A'; slot <= 'H'; ++slot) {
            cv::Mat expected;
            renderSceneCamera(slot, 40 + n, expected);
            const cv::Mat written = cv::imread(dir.path() + "/" + slot + name);
            ASSERT_FALSE(written.empty()) << slot << name;
            EXPECT_EQ(cv::norm(written, expected, cv::NORM_INF), 0) << slot << name;
        }
        cv::Mat ground;
        renderGroundPlane(40 + n, ground);
        const cv::Mat written = cv::imread(dir.path() + "/ground" + name);
        ASSERT_FALSE(written.empty()) << "ground" << name;
        EXPECT_EQ(cv::norm(written, ground, cv::NORM_INF), 0) << "ground" << name;
    }
    EXPECT_FALSE(exists(dir.path() + "/A/000002.png"));
}

TEST(SceneTool, RefusesBadCommandLinesWithoutWriting)
{
    test::TempDir dir("scene");
    const std::string out = dir.path() + "/out";
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--out"},
        {"--out", out, "--frames", "0"},
        {"--out", out, "--frames", "x"},
        {"--out", out, "--frames", "3x"},
        {"--out", out, "--first", "-1"},
        {"--out", out, "--colour", "red"},
    };
    for (const auto& args : cases) {
        const test::CommandResult r = runTool(args);
        EXPECT_EQ(r.exitCode, 2) << r.describe();
        EXPECT_FALSE(r.err.empty()) << r.describe();
        EXPECT_FALSE(exists(out)) << r.describe();
    }
}

TEST(SceneTool, ReportsAnOutputItCannotCreate)
{
    test::TempDir dir("scene");
    const std::string file = dir.write("plain-file", "not a folder");
    const test::CommandResult r = runTool({"--out", file});
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    EXPECT_NE(r.err.find("cannot create folder"), std::string::npos) << r.describe();
}

} // namespace
} // namespace skyplan
