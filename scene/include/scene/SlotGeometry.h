// Where each camera's frame pixels land in the overhead composite with the
// default configuration: the ground-plane perspective shared by all slots,
// then the slot's turn, its placement on the canvas and the output window.
#pragma once

#include <opencv2/core.hpp>

namespace skyplan {

enum class SceneTurn { None, Rotate, QuarterClockwise, QuarterCounterClockwise };

struct SceneSlotView {
    SceneTurn turn = SceneTurn::None;
    double angleDeg = 0; // cv::getRotationMatrix2D convention (positive: counter-clockwise)
    int canvasX = 0; // top-left corner of the turned image on the canvas
    int canvasY = 0;
};

// The default view of slot 'A'..'H'; false for any other letter.
bool defaultSlotView(char slot, SceneSlotView& view);

// Frame position -> warped (ground-plane) position, as the composer's
// perspective warp maps it.
cv::Matx33d groundPlanePerspective();

// Frame position -> composite position (column, row) for a slot's view: the
// perspective followed by the slot's turn and placement.
cv::Matx33d frameToCompositeMatrix(const SceneSlotView& view);

// Applies one of the two matrices above. False when the frame position lies
// on or beyond the horizon, where the ground is not seen.
bool projectFramePoint(const cv::Matx33d& m, const cv::Point2d& frame, cv::Point2d& out);

// Frame row of the horizon: rows below it see the ground.
double horizonRow();

} // namespace skyplan
