#include "scene/SlotGeometry.h"

#include <opencv2/imgproc.hpp>

namespace skyplan {
namespace {

// The composite is the canvas window starting at this column and row.
constexpr double kWindowLeft = 35;
constexpr double kWindowTop = 71;

// Warped position -> turned position, as an affine map in homogeneous form.
cv::Matx33d turnMatrix(const SceneSlotView& view)
{
    switch (view.turn) {
    case SceneTurn::Rotate: {
        const cv::Matx23d r(
            cv::getRotationMatrix2D(cv::Point2f(160.0f, 120.0f), view.angleDeg, 1.0));
        return cv::Matx33d(r(0, 0), r(0, 1), r(0, 2), r(1, 0), r(1, 1), r(1, 2), 0, 0, 1);
    }
    case SceneTurn::QuarterClockwise: // row r, column c -> row c, column 239 - r
        return cv::Matx33d(0, -1, 239, 1, 0, 0, 0, 0, 1);
    case SceneTurn::QuarterCounterClockwise: // row r, column c -> row 319 - c, column r
        return cv::Matx33d(0, 1, 0, -1, 0, 319, 0, 0, 1);
    case SceneTurn::None:
        break;
    }
    return cv::Matx33d::eye();
}

} // namespace

bool defaultSlotView(char slot, SceneSlotView& view)
{
    // The composer's default turns, angles and positions, slots A to H.
    static const SceneSlotView kViews[8] = {
        {SceneTurn::None, 0, 135, 0},
        {SceneTurn::Rotate, -24, 210, 23},
        {SceneTurn::QuarterClockwise, 0, 337, 160},
        {SceneTurn::Rotate, -158, 202, 382},
        {SceneTurn::Rotate, -180, 135, 400},
        {SceneTurn::Rotate, -202, 30, 382},
        {SceneTurn::QuarterCounterClockwise, 0, 0, 160},
        {SceneTurn::Rotate, -340, 35, 20},
    };
    if (slot < 'A' || slot > 'H')
        return false;
    view = kViews[slot - 'A'];
    return true;
}

cv::Matx33d groundPlanePerspective()
{
    // The composer's point pairs: the trapezoid between frame rows 150 and 172
    // becomes a 45 x 45 square.
    static const cv::Matx33d matrix = [] {
        const cv::Point2f frame[4] = {{137, 172}, {182, 172}, {172, 150}, {146, 150}};
        const cv::Point2f ground[4] = {{137, 172}, {182, 172}, {182, 127}, {137, 127}};
        return cv::Matx33d(cv::getPerspectiveTransform(frame, ground));
    }();
    return matrix;
}

cv::Matx33d frameToCompositeMatrix(const SceneSlotView& view)
{
    const cv::Matx33d place(1, 0, view.canvasX - kWindowLeft, 0, 1, view.canvasY - kWindowTop, 0, 0,
                            1);
    return place * turnMatrix(view) * groundPlanePerspective();
}

bool projectFramePoint(const cv::Matx33d& m, const cv::Point2d& frame, cv::Point2d& out)
{
    const cv::Vec3d h = m * cv::Vec3d(frame.x, frame.y, 1.0);
    // With this perspective every ground point of the frame has w < 0 (the
    // turns keep w); w >= 0 lies beyond the horizon.
    if (h[2] > -1e-6)
        return false;
    out = cv::Point2d(h[0] / h[2], h[1] / h[2]);
    return true;
}

double horizonRow()
{
    const cv::Matx33d m = groundPlanePerspective();
    return -m(2, 2) / m(2, 1); // w = m21 * row + m22 = 0 (m20 is 0)
}

} // namespace skyplan
