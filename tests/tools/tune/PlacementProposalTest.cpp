// The fit as the page offers it, on the synthetic scene: proposals inside the
// declared ranges only, undeclared values kept, seams of the values as they
// are, and the refusals.
#include "PlacementProposal.h"

#include "ComposerParameters.h"
#include "scene/SceneCamera.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace tune {
namespace {

struct SceneFrames {
    std::array<cv::Mat, skyplan::kSlotCount> images;
    skyplan::Frames refs;

    SceneFrames()
    {
        for (int s = 0; s < skyplan::kSlotCount; ++s) {
            skyplan::renderSceneCamera(char('A' + s), 0, images[std::size_t(s)]);
            const cv::Mat& f = images[std::size_t(s)];
            refs[std::size_t(s)] = {f.cols, f.rows, f.data, f.total() * f.elemSize()};
        }
    }
};

// The controls the composer declares, with some constraints replaced.
std::vector<ParameterControl>
composerControls(const std::map<std::string, std::string>& changed = {},
                 const std::string& left_out = "")
{
    std::vector<ParameterControl> controls;
    for (const skyplan::ParameterSpec& spec : skyplan::kComposerParameters) {
        if (spec.name == left_out)
            continue;
        auto replaced = changed.find(spec.name);
        controls.push_back(
            {spec.name, parseWidget(spec.widget),
             parseConstraint(replaced == changed.end() ? spec.constraint : replaced->second)});
    }
    return controls;
}

ParameterValues valuesOf(const skyplan::ComposerParameters& p)
{
    ParameterValues values;
    for (int i = 0; i < skyplan::kParameterCount; ++i)
        values.emplace_back(
            skyplan::kComposerParameters[std::size_t(i)].name,
            i < skyplan::kIntegerParameterCount
                ? std::to_string(skyplan::integerParameter(p, i))
                : skyplan::displayParameter(p, i - skyplan::kIntegerParameterCount));
    return values;
}

skyplan::ComposerParameters perturbed()
{
    skyplan::ComposerParameters p;
    p.Coord_X_B += 13;
    p.Angle_B -= 6;
    p.Coord_Y_C -= 9;
    p.Coord_X_D -= 17;
    p.Angle_D += 8;
    p.Coord_Y_F += 11;
    return p;
}

std::map<std::string, PlacementProposal::Change> byName(const PlacementProposal& proposal)
{
    std::map<std::string, PlacementProposal::Change> out;
    for (const auto& change : proposal.changes)
        out[change.name] = change;
    return out;
}

TEST(PlacementProposal, ProposesTheTruePlacementWithCurrentValuesBeside)
{
    const SceneFrames scene;
    PlacementProposal proposal;
    ASSERT_EQ(proposePlacement(scene.refs, composerControls(), valuesOf(perturbed()), &proposal),
              "");
    const skyplan::ComposerParameters truth, start = perturbed();
    ASSERT_EQ(proposal.changes.size(), std::size_t(skyplan::kIntegerParameterCount));
    for (int i = 0; i < skyplan::kIntegerParameterCount; ++i) {
        const auto& change = proposal.changes[std::size_t(i)];
        EXPECT_EQ(change.name, skyplan::kComposerParameters[std::size_t(i)].name);
        EXPECT_EQ(change.current, std::to_string(skyplan::integerParameter(start, i)));
        EXPECT_EQ(change.proposed, std::to_string(skyplan::integerParameter(truth, i)))
            << change.name;
        EXPECT_EQ(change.changed, change.current != change.proposed);
    }
    ASSERT_FALSE(proposal.seams.empty());
    for (const SeamFigure& seam : proposal.seams) {
        EXPECT_TRUE(seam.fitted) << seam.pair << ": " << seam.problem;
        EXPECT_LE(seam.after, seam.before) << seam.pair;
    }
}

TEST(PlacementProposal, MovesOnlyWhatIsDeclaredAndInsideItsDeclaredRange)
{
    const SceneFrames scene;
    // Angle_B is not declared: it stays. Coord_X_D may not go above 195
    // (the truth is 202, the start 185): it stops inside its range.
    const auto controls = composerControls({{"Coord_X_D", "180<=x<=195"}}, "Angle_B");
    PlacementProposal proposal;
    ASSERT_EQ(proposePlacement(scene.refs, controls, valuesOf(perturbed()), &proposal), "");
    auto changes = byName(proposal);
    EXPECT_EQ(changes.count("Angle_B"), 0u);
    ASSERT_EQ(changes.count("Coord_X_D"), 1u);
    const int x = std::stoi(changes["Coord_X_D"].proposed);
    EXPECT_GE(x, 180);
    EXPECT_LE(x, 195);
}

TEST(PlacementProposal, SeamsOfTheTruePlacementAgreeAndAWrongOneDoesNot)
{
    const SceneFrames scene;
    std::vector<SeamFigure> truthSeams, wrongSeams;
    ASSERT_EQ(measureSeams(scene.refs, composerControls(), valuesOf({}), &truthSeams), "");
    ASSERT_EQ(measureSeams(scene.refs, composerControls(), valuesOf(perturbed()), &wrongSeams), "");
    ASSERT_FALSE(truthSeams.empty());
    std::map<std::string, double> wrong;
    for (const SeamFigure& seam : wrongSeams)
        wrong[seam.pair] = seam.after;
    for (const SeamFigure& seam : truthSeams) {
        EXPECT_EQ(seam.before, seam.after) << seam.pair << ": nothing moves";
        EXPECT_GT(seam.overlapPixels, 0) << seam.pair;
        if (seam.pair == "A-B" || seam.pair == "C-D") {
            EXPECT_LT(seam.after * 3, wrong[seam.pair]) << seam.pair;
        }
    }
}

TEST(PlacementProposal, RefusesWhatItCannotFitFrom)
{
    const SceneFrames scene;
    struct Case {
        const char* what;
        ParameterValues values;
        skyplan::Frames frames;
        const char* problem;
    };
    ParameterValues missing = valuesOf({});
    missing.erase(missing.begin() + 7); // Coord_X_B
    ParameterValues outside = valuesOf({});
    outside[5].second = "400"; // Coord_X_A
    skyplan::Frames noPicture = scene.refs;
    noPicture[2] = {0, 0, nullptr, 0};
    const Case cases[] = {
        {"a value missing", missing, scene.refs,
         "the component reports no Coord_X_B: the fit places the composer's slots"},
        {"outside the composer's ranges", outside, scene.refs,
         "the component's placement values are outside the composer's ranges"},
        {"a slot without a picture", valuesOf({}), noPicture, "slot C"},
    };
    for (const Case& c : cases) {
        PlacementProposal proposal;
        const std::string problem =
            proposePlacement(c.frames, composerControls(), c.values, &proposal);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
        EXPECT_TRUE(proposal.changes.empty()) << c.what;
    }
}

} // namespace
} // namespace tune
