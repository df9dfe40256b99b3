// skyplan-compose, run as a program: its output against the composition, and
// its exit codes and messages for bad input.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "FrameSet.h"

extern char** environ;

namespace skyplan {
namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ToolRun runTool(const std::vector<std::string>& args)
{
    const std::string tool = std::string(SKYPLAN_BIN_DIR) + "/skyplan-compose";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "tool.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "tool.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readText("tool.out");
    run.err = readText("tool.err");
    return run;
}

class ComposeTool : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The tool's inputs and outputs go to a folder of the test's own, not
        // wherever the test was started.
        char folder[] = "/tmp/compose-tool-test.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        ASSERT_EQ(chdir(folder), 0);
        frames_.randomise(11);
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const cv::Mat image(kFrameHeight, kFrameWidth, CV_8UC3, frames_.bytes[slot].data());
            ASSERT_TRUE(cv::imwrite(framePath(slot), image));
        }
        ASSERT_TRUE(cv::imwrite("big.png", cv::Mat(480, 640, CV_8UC3, cv::Scalar(1, 2, 3))));
        ASSERT_TRUE(
            cv::imwrite("grey.png", cv::Mat(kFrameHeight, kFrameWidth, CV_8UC1, cv::Scalar(9))));
    }

    static void TearDownTestSuite()
    {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }

    static std::string framePath(int slot)
    {
        return std::string("frame") + char('A' + slot) + ".png";
    }

    static std::vector<std::string> args(std::vector<std::string> options, const std::string& out,
                                         int replacedSlot = -1, const std::string& replacement = "")
    {
        for (int slot = 0; slot < kSlotCount; ++slot)
            options.push_back(slot == replacedSlot ? replacement : framePath(slot));
        options.push_back(out);
        return options;
    }

    static std::vector<std::uint8_t> expected(const CompositionSettings& settings)
    {
        auto out = test::composite();
        std::string error;
        EXPECT_TRUE(ReferenceComposition(1).compose(frames_.frames(), settings, out.data(), &error))
            << error;
        return out;
    }

    static std::vector<std::uint8_t> readComposite(const std::string& path)
    {
        const cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
        if (image.cols != kCompositeWidth || image.rows != kCompositeHeight ||
            image.type() != CV_8UC3)
            return {};
        return std::vector<std::uint8_t>(image.data, image.data + kCompositeBytes);
    }

    static test::FrameSet frames_;
    static std::string folder_;
};

test::FrameSet ComposeTool::frames_;
std::string ComposeTool::folder_;

TEST_F(ComposeTool, WritesTheCompositeLosslesslyAsPng)
{
    const ToolRun run = runTool(args({}, "default.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readComposite("default.png"), expected(defaultCompositionSettings()));
}

TEST_F(ComposeTool, SetsParametersAndKeepsTheOthersAtTheirDefaults)
{
    const ToolRun run = runTool(args(
        {"--set", "Angle_B=100", "--set", "Display_C=Off", "--set", "Coord_Y_E=0"}, "set.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    CompositionSettings s = defaultCompositionSettings();
    s.angle[1] = 100;
    s.display[2] = false;
    s.y[4] = 0;
    EXPECT_EQ(readComposite("set.png"), expected(s));
}

TEST_F(ComposeTool, WritesJpegByExtension)
{
    const ToolRun run = runTool(args({}, "default.jpg"));
    ASSERT_EQ(run.status, 0) << run.err;
    const cv::Mat image = cv::imread("default.jpg");
    EXPECT_EQ(image.size(), cv::Size(kCompositeWidth, kCompositeHeight));
    EXPECT_EQ(readText("default.jpg").substr(0, 2), "\xff\xd8");
}

TEST_F(ComposeTool, RefusesBadInputWithStatus2AndOneLine)
{
    struct Case {
        std::vector<std::string> args;
        const char* expectedText;
        bool onStdout;
    } cases[] = {
        {args({"--set", "Coord_X_A=258"}, "x.png"), "[ERROR MESSEGE]Configuration Set Error!!\n",
         true},
        {args({"--set", "Angle_H=-361"}, "x.png"), "[ERROR MESSEGE]Configuration Set Error!!\n",
         true},
        {args({"--set", "Display_B=on"}, "x.png"), "[ERROR MESSEGE]Configuration Set Error!!\n",
         true},
        {args({"--set", "Coord_Z_A=1"}, "x.png"), "Coord_Z_A", false},
        {args({"--set", "Angle_B=left"}, "x.png"), "Angle_B", false},
        {args({"--set", "Angle_B"}, "x.png"), "NAME=VALUE", false},
        {args({}, "x.png", 3, "missing.png"), "frame D 'missing.png'", false},
        {args({}, "x.png", 2, "big.png"), "frame C 'big.png' is 640x480", false},
        {args({}, "x.png", 6, "grey.png"), "frame G 'grey.png' is 320x240 with 1 channel", false},
        {{"frameA.png", "x.png"}, "expected 8 frame files", false},
        {args({"--bogus"}, "x.png"), "--bogus", false},
    };
    for (const Case& k : cases) {
        std::remove("x.png");
        const ToolRun run = runTool(k.args);
        EXPECT_EQ(run.status, 2) << k.expectedText;
        const std::string& text = k.onStdout ? run.out : run.err;
        if (k.onStdout) {
            EXPECT_EQ(text, k.expectedText);
        } else {
            EXPECT_NE(text.find(k.expectedText), std::string::npos) << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        }
        EXPECT_FALSE(std::ifstream("x.png").good()) << "no output on " << k.expectedText;
    }
}

TEST_F(ComposeTool, HelpExplainsTheCommand)
{
    const ToolRun run = runTool({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* word : {"--set NAME=VALUE", "Coord_X_C", "0<=x<=337", "Display_H", ".png",
                             "Configuration Set Error"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

} // namespace
} // namespace skyplan
