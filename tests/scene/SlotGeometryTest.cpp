#include <gtest/gtest.h>

#include "scene/SlotGeometry.h"

namespace skyplan {
namespace {

TEST(SlotGeometry, PerspectiveTakesTheTrapezoidToTheSquare)
{
    const struct {
        cv::Point2d frame, warped;
    } pairs[] = {{{137, 172}, {137, 172}},
                 {{182, 172}, {182, 172}},
                 {{172, 150}, {182, 127}},
                 {{146, 150}, {137, 127}}};
    for (const auto& p : pairs) {
        cv::Point2d w;
        ASSERT_TRUE(projectFramePoint(groundPlanePerspective(), p.frame, w));
        EXPECT_NEAR(w.x, p.warped.x, 1e-3);
        EXPECT_NEAR(w.y, p.warped.y, 1e-3);
    }
}

TEST(SlotGeometry, OnlyRowsBelowTheHorizonSeeTheGround)
{
    EXPECT_NEAR(horizonRow(), 2278.0 / 19.0, 1e-3); // w = 1 - 19/2278 * row
    cv::Point2d w;
    EXPECT_TRUE(projectFramePoint(groundPlanePerspective(), {160, 121}, w));
    EXPECT_TRUE(projectFramePoint(groundPlanePerspective(), {0, 239}, w));
    EXPECT_FALSE(projectFramePoint(groundPlanePerspective(), {160, 119}, w));
    EXPECT_FALSE(projectFramePoint(groundPlanePerspective(), {160, 0}, w));
}

// The frame point (137, 172) stays put under the perspective, so where it
// lands shows each slot's turn and placement; worked out by hand.
TEST(SlotGeometry, FixedPointLandsWhereEachSlotPutsIt)
{
    const struct {
        char slot;
        cv::Point2d composite;
    } cases[] = {
        {'A', {137 + 135 - 35, 172 + 0 - 71}}, // unchanged
        {'C', {(239 - 172) + 337 - 35, 137 + 160 - 71}}, // quarter clockwise
        {'E', {(320 - 137) + 135 - 35, (240 - 172) + 400 - 71}}, // half turn about (160, 120)
        {'G', {172 + 0 - 35, (319 - 137) + 160 - 71}}, // quarter counter-clockwise
    };
    for (const auto& c : cases) {
        SceneSlotView view;
        ASSERT_TRUE(defaultSlotView(c.slot, view));
        cv::Point2d g;
        ASSERT_TRUE(projectFramePoint(frameToCompositeMatrix(view), {137, 172}, g));
        EXPECT_NEAR(g.x, c.composite.x, 1e-3) << c.slot;
        EXPECT_NEAR(g.y, c.composite.y, 1e-3) << c.slot;
    }
}

// Rotated slots turn clockwise on screen for negative angles: B's forward
// direction (up in its warped image) points up and to the right.
TEST(SlotGeometry, NegativeAnglesTurnClockwise)
{
    SceneSlotView view;
    ASSERT_TRUE(defaultSlotView('B', view));
    const cv::Matx33d m = frameToCompositeMatrix(view);
    cv::Point2d near, far;
    ASSERT_TRUE(projectFramePoint(m, {160, 230}, near));
    ASSERT_TRUE(projectFramePoint(m, {160, 140}, far));
    EXPECT_LT(far.y, near.y);
    EXPECT_GT(far.x, near.x);
    EXPECT_FALSE(defaultSlotView('I', view));
}

} // namespace
} // namespace skyplan
