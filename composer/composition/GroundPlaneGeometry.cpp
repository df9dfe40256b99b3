#include "GroundPlaneGeometry.h"

#include <opencv2/imgproc.hpp>

namespace skyplan {

// The trapezoid between frame rows 150 and 172 becomes the 45 x 45 square
// between columns 137..182 and rows 127..172.
const std::array<PointPair, 4> kGroundPlanePairs = {{
    {{137.f, 172.f}, {137.f, 172.f}},
    {{182.f, 172.f}, {182.f, 172.f}},
    {{172.f, 150.f}, {182.f, 127.f}},
    {{146.f, 150.f}, {137.f, 127.f}},
}};

cv::Mat groundPlaneMatrix()
{
    cv::Point2f frame[4], ground[4];
    for (int i = 0; i < 4; ++i) {
        frame[i] = kGroundPlanePairs[i].frame;
        ground[i] = kGroundPlanePairs[i].ground;
    }
    return cv::getPerspectiveTransform(frame, ground);
}

const std::array<SlotLayout, kSlotCount> kSlotLayouts = {{
    {'A', SlotTurn::Unchanged, 1, 2, kFrameWidth, kFrameHeight},
    {'B', SlotTurn::Rotated, 2, 1, kFrameWidth, kFrameHeight},
    {'C', SlotTurn::QuarterClockwise, 1, 0, kFrameHeight, kFrameWidth},
    {'D', SlotTurn::Rotated, 2, 3, kFrameWidth, kFrameHeight},
    {'E', SlotTurn::Rotated, 1, 3, kFrameWidth, kFrameHeight},
    {'F', SlotTurn::Rotated, 2, 2, kFrameWidth, kFrameHeight},
    {'G', SlotTurn::QuarterCounterClockwise, 1, 1, kFrameHeight, kFrameWidth},
    {'H', SlotTurn::Rotated, 2, 0, kFrameWidth, kFrameHeight},
}};

} // namespace skyplan
