// The placement fit on the synthetic scene: from a perturbed start it finds
// the true placement again, pairs it cannot see are named and their slot left
// alone, and bad input is refused.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>

#include "ComposerParameters.h"
#include "Composition.h"
#include "GroundPlaneGeometry.h"
#include "PlacementFit.h"
#include "scene/SceneCamera.h"

namespace skyplan {
namespace {

struct SceneFrames {
    std::array<cv::Mat, kSlotCount> images;
    Frames refs;

    explicit SceneFrames(long frameIndex)
    {
        for (int s = 0; s < kSlotCount; ++s) {
            renderSceneCamera(char('A' + s), frameIndex, images[std::size_t(s)]);
            point(s);
        }
    }
    void point(int s)
    {
        const cv::Mat& f = images[std::size_t(s)];
        refs[std::size_t(s)] = {f.cols, f.rows, f.data, f.total() * f.elemSize()};
    }
};

cv::Mat compose(const Frames& frames, const CompositionSettings& settings)
{
    cv::Mat out(kCompositeHeight, kCompositeWidth, CV_8UC3);
    std::string error;
    ReferenceComposition composition(1);
    EXPECT_TRUE(composition.compose(frames, settings, out.data, &error)) << error;
    return out;
}

bool rotated(int slot)
{
    return kSlotLayouts[std::size_t(slot)].turn == SlotTurn::Rotated;
}

// Slots B..H moved by up to 20 pixels each way and turned by up to 10
// degrees, inside the constraints.
CompositionSettings perturbed(const CompositionSettings& truth, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> shift(-20, 20), turn(-10, 10);
    CompositionSettings s = truth;
    for (int slot = 1; slot < kSlotCount; ++slot) {
        const ParameterSpec& xs = kComposerParameters[std::size_t(5 + 2 * slot)];
        const ParameterSpec& ys = kComposerParameters[std::size_t(6 + 2 * slot)];
        s.x[slot] = std::clamp(truth.x[slot] + shift(random), xs.min, xs.max);
        s.y[slot] = std::clamp(truth.y[slot] + shift(random), ys.min, ys.max);
        if (rotated(slot))
            s.angle[slot] = std::clamp(truth.angle[slot] + turn(random), -360, 360);
    }
    return s;
}

TEST(PlacementFit, FindsTheTruePlacementFromPerturbedStarts)
{
    const SceneFrames scene(0);
    const CompositionSettings truth = defaultCompositionSettings();
    const cv::Mat trueComposite = compose(scene.refs, truth);
    int exactSlots = 0, slots = 0, equalComposites = 0;
    constexpr int kSeeds = 20;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        const CompositionSettings start = perturbed(truth, seed);
        PlacementFitResult fit;
        std::string error;
        ASSERT_TRUE(fitPlacement(scene.refs, start, PlacementFitOptions(), &fit, &error)) << error;
        for (int slot = 1; slot < kSlotCount; ++slot) {
            const CompositionSettings& s = fit.settings;
            const int dx = std::abs(s.x[slot] - truth.x[slot]);
            const int dy = std::abs(s.y[slot] - truth.y[slot]);
            const int da = std::abs(s.angle[slot] - truth.angle[slot]);
            ++slots;
            if (dx == 0 && dy == 0 && da == 0)
                ++exactSlots;
            EXPECT_LE(std::max({dx, dy, da}), 1)
                << "seed " << seed << " slot " << char('A' + slot) << ": (" << s.x[slot] << ", "
                << s.y[slot] << ", " << s.angle[slot] << ") against (" << truth.x[slot] << ", "
                << truth.y[slot] << ", " << truth.angle[slot] << ")";
        }
        const cv::Mat composite = compose(scene.refs, fit.settings);
        if (std::memcmp(composite.data, trueComposite.data, kCompositeBytes) == 0)
            ++equalComposites;
        for (const PairFit& pair : fit.pairs)
            EXPECT_TRUE(pair.fitted) << pairName(pair) << ": " << pair.problem;
    }
    std::printf("exact slots %d of %d, composites equal in %d of %d seeds\n", exactSlots, slots,
                equalComposites, kSeeds);
    EXPECT_GE(exactSlots * 100, slots * 95);
    EXPECT_GE(equalComposites, kSeeds - 1);
}

TEST(PlacementFit, NamesThePairsOfACoveredCameraAndLeavesItsSlot)
{
    SceneFrames scene(0);
    constexpr int kCovered = 3; // D
    scene.images[kCovered] = cv::Mat(kFrameHeight, kFrameWidth, CV_8UC3, cv::Scalar(128, 128, 128));
    scene.point(kCovered);
    const CompositionSettings truth = defaultCompositionSettings();
    const CompositionSettings start = perturbed(truth, 7);
    PlacementFitResult fit;
    std::string error;
    ASSERT_TRUE(fitPlacement(scene.refs, start, PlacementFitOptions(), &fit, &error)) << error;

    EXPECT_FALSE(fit.slotFitted[kCovered]);
    EXPECT_EQ(fit.settings.x[kCovered], start.x[kCovered]);
    EXPECT_EQ(fit.settings.y[kCovered], start.y[kCovered]);
    EXPECT_EQ(fit.settings.angle[kCovered], start.angle[kCovered]);
    int coveredPairs = 0;
    for (const PairFit& pair : fit.pairs) {
        const bool touches = pair.first == kCovered || pair.second == kCovered;
        coveredPairs += touches;
        EXPECT_EQ(pair.fitted, !touches) << pairName(pair) << ": " << pair.problem;
        if (touches) {
            EXPECT_EQ(pair.problem, "too little texture in slot D") << pairName(pair);
        }
    }
    EXPECT_GE(coveredPairs, 2); // C-D and D-E at least
    const std::string report = placementFitReport(fit);
    EXPECT_NE(report.find("C-D not fitted: too little texture in slot D\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("D-E not fitted: too little texture in slot D\n"), std::string::npos)
        << report;
    // The other cameras still find each other round the other way.
    for (int slot = 1; slot < kSlotCount; ++slot) {
        if (slot == kCovered)
            continue;
        EXPECT_TRUE(fit.slotFitted[slot]) << char('A' + slot);
        EXPECT_EQ(fit.settings.x[slot], truth.x[slot]) << char('A' + slot);
        EXPECT_EQ(fit.settings.y[slot], truth.y[slot]) << char('A' + slot);
        EXPECT_EQ(fit.settings.angle[slot], truth.angle[slot]) << char('A' + slot);
    }
}

TEST(PlacementFit, KeepsWhatIsNotAdjustableAndTheReference)
{
    const SceneFrames scene(0);
    const CompositionSettings truth = defaultCompositionSettings();
    CompositionSettings start = perturbed(truth, 3);
    start.angle[1] = truth.angle[1] + 4; // B
    PlacementFitOptions options;
    options.adjustable[0] = false; // Angle_B
    options.referenceSlot = 4; // E
    PlacementFitResult fit;
    std::string error;
    ASSERT_TRUE(fitPlacement(scene.refs, start, options, &fit, &error)) << error;
    EXPECT_EQ(fit.settings.angle[1], start.angle[1]);
    EXPECT_EQ(fit.settings.x[4], start.x[4]);
    EXPECT_EQ(fit.settings.y[4], start.y[4]);
    EXPECT_TRUE(fit.slotFitted[4]);
}

TEST(PlacementFit, RefusesBadInput)
{
    const SceneFrames scene(0);
    const CompositionSettings truth = defaultCompositionSettings();
    struct Case {
        const char* name;
        int frameWidth;
        int coordXB;
        int reference;
        const char* message;
    };
    const Case cases[] = {
        {"small frame", 160, 210, 0, "slot C: frame is 160x240"},
        {"outside its constraint", 320, 258, 0, "Coord_X_B 258 is outside 0..257"},
        {"no such reference", 320, 210, 8, "reference slot 8 is not 0..7"},
    };
    for (const Case& c : cases) {
        Frames frames = scene.refs;
        frames[2].width = c.frameWidth;
        CompositionSettings start = truth;
        start.x[1] = c.coordXB;
        PlacementFitOptions options;
        options.referenceSlot = c.reference;
        PlacementFitResult fit;
        fit.settings.x[0] = -5;
        std::string error;
        EXPECT_FALSE(fitPlacement(frames, start, options, &fit, &error)) << c.name;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.name << ": " << error;
        EXPECT_EQ(fit.settings.x[0], -5) << c.name << ": result untouched";
    }
}

} // namespace
} // namespace skyplan
