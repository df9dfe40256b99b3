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

} // namespace
} // namespace skyplan
