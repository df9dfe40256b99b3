// skyplan-compose --fit, run as a program on frames of the synthetic scene:
// the fitted configuration file, its report, a covered camera, bad input.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "Commands.h"
#include "ComposerParameters.h"
#include "Composition.h"
#include "TempDir.h"
#include "scene/SceneCamera.h"

namespace skyplan {
namespace {

// "conf.default.NAME: VALUE" lines of a file, by name.
std::map<std::string, std::string> fileParameters(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    const std::string prefix = "conf.default.";
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(": ");
        if (line.rfind(prefix, 0) == 0 && colon != std::string::npos)
            values[line.substr(prefix.size(), colon - prefix.size())] = line.substr(colon + 2);
    }
    return values;
}

std::string configText(const ComposerParameters& p)
{
    std::string text = "# a start to fit from\n";
    for (int i = 0; i < kParameterCount; ++i) {
        const std::string value = i < kIntegerParameterCount
            ? std::to_string(integerParameter(p, i))
            : displayParameter(p, i - kIntegerParameterCount);
        text += std::string("conf.default.") + kComposerParameters[std::size_t(i)].name + ": " +
            value + "\n";
    }
    return text + "exec_cxt.periodic.rate: 30\n";
}

class ComposeFitTool : public ::testing::Test {
protected:
    ComposeFitTool()
        : dir_("compose-fit")
    {
        for (int s = 0; s < kSlotCount; ++s) {
            cv::Mat frame;
            renderSceneCamera(char('A' + s), 0, frame);
            cv::imwrite(frame_(s), frame);
        }
        // Slots off by a few pixels and degrees, as cameras knocked out of place.
        start_.Coord_X_B += 13;
        start_.Angle_B -= 6;
        start_.Coord_Y_C -= 9;
        start_.Coord_X_D -= 17;
        start_.Angle_D += 8;
        start_.Coord_Y_F += 11;
        start_.Angle_H -= 4;
        start_.Coord_X_G += 15;
    }

    std::string frame_(int slot) const
    {
        return dir_.file(std::string(1, char('A' + slot)) + ".png");
    }

    std::vector<std::string> args(std::vector<std::string> options, const std::string& out) const
    {
        for (int s = 0; s < kSlotCount; ++s)
            options.push_back(frame_(s));
        options.push_back(out);
        return options;
    }

    test::CommandResult run(const std::vector<std::string>& args) const
    {
        return test::runProgram(test::binPath("skyplan-compose"), args, std::chrono::seconds(60));
    }

    test::TempDir dir_;
    ComposerParameters start_;
};

TEST_F(ComposeFitTool, WritesTheTruePlacementWithTheReport)
{
    const std::string config = dir_.write("start.conf", configText(start_));
    const std::string out = dir_.file("fitted.conf");
    const test::CommandResult r = run(args({"--fit", config}, out));
    ASSERT_EQ(r.exitCode, 0) << r.describe();

    const std::string text = test::readFile(out);
    const std::map<std::string, std::string> fitted = fileParameters(text);
    ASSERT_EQ(fitted.size(), std::size_t(kParameterCount)) << text;
    for (const ParameterSpec& spec : kComposerParameters)
        EXPECT_EQ(fitted.at(spec.name), spec.defaultText) << spec.name;
    EXPECT_NE(text.find("\nexec_cxt.periodic.rate: 30\n"), std::string::npos) << text;

    // One line per neighbouring pair on standard output, the same lines as
    // comments in the file; the ring's eight pairs among them.
    std::istringstream lines(r.out);
    int pairs = 0;
    for (std::string line; std::getline(lines, line); ++pairs) {
        EXPECT_NE(line.find(" fitted: overlap "), std::string::npos) << line;
        EXPECT_NE(text.find("# " + line + "\n"), std::string::npos) << line;
    }
    EXPECT_GE(pairs, 8);
    for (const char* ring : {"A-B ", "B-C ", "C-D ", "D-E ", "E-F ", "F-G ", "G-H ", "A-H "})
        EXPECT_NE(r.out.find(ring), std::string::npos) << ring;
}

TEST_F(ComposeFitTool, NamesACoveredCameraAndKeepsItsValues)
{
    cv::imwrite(frame_(3), cv::Mat(kFrameHeight, kFrameWidth, CV_8UC3, cv::Scalar(128, 128, 128)));
    const std::string config = dir_.write("start.conf", configText(start_));
    const std::string out = dir_.file("fitted.conf");
    const test::CommandResult r = run(args({"--fit", config}, out));
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_NE(r.out.find("C-D not fitted: too little texture in slot D\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("D-E not fitted: too little texture in slot D\n"), std::string::npos)
        << r.out;
    const std::map<std::string, std::string> fitted = fileParameters(test::readFile(out));
    EXPECT_EQ(fitted.at("Coord_X_D"), std::to_string(start_.Coord_X_D));
    EXPECT_EQ(fitted.at("Angle_D"), std::to_string(start_.Angle_D));
    EXPECT_EQ(fitted.at("Coord_X_B"), "210");
}

TEST_F(ComposeFitTool, RefusesBadInput)
{
    const std::string good = dir_.write("start.conf", configText(start_));
    const std::string unknown = dir_.write("unknown.conf", "conf.default.Coord_Z_A: 3\n");
    const std::string outside = dir_.write("outside.conf", "conf.default.Coord_X_A: 258\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        bool onStandardOutput;
        std::string text;
    };
    const std::string missing = dir_.file("missing.conf");
    const std::string fitted = dir_.file("fitted.conf");
    const Case cases[] = {
        {args({"--fit", missing}, fitted), 2, false,
         "cannot read the configuration file '" + missing + "'"},
        {args({"--fit", unknown}, fitted), 2, false, "unknown parameter \"Coord_Z_A\""},
        {args({"--fit", outside}, fitted), 2, true, "[ERROR MESSEGE]Configuration Set Error!!"},
        {args({"--fit", good, "--reference", "Z"}, fitted), 2, false,
         "--reference needs a slot letter A to H"},
        {{"--fit", good, fitted}, 2, false, "expected 8 frame files and OUT"},
        {{"--fit"}, 2, false, "--fit needs a configuration file"},
        {args({"--fit", good}, dir_.file("no-such-folder/fitted.conf")), 1, false, "cannot write"},
    };
    for (const Case& c : cases) {
        const test::CommandResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.describe();
        EXPECT_NE((c.onStandardOutput ? r.out : r.err).find(c.text), std::string::npos)
            << r.describe();
        EXPECT_EQ(test::readFile(fitted), "") << "nothing written: " << r.describe();
    }
}

} // namespace
} // namespace skyplan
