// The fixed geometry of the composition: the ground-plane mapping shared by all
// slots, how each slot is turned, and where the slots sit on the canvas.
#pragma once

#include <array>

#include <opencv2/core.hpp>

#include "Composition.h"

namespace skyplan {

struct PointPair {
    cv::Point2f frame; // point in the camera frame
    cv::Point2f ground; // where the ground-plane warp puts it
};

// The four pairs, in the order handed to cv::getPerspectiveTransform.
extern const std::array<PointPair, 4> kGroundPlanePairs;

// 3x3 CV_64F matrix mapping frame positions to warped positions, exactly as
// cv::getPerspectiveTransform computes it from kGroundPlanePairs.
cv::Mat groundPlaneMatrix();

enum class SlotTurn {
    Unchanged, // A
    Rotated, // B, D, E, F, H: by the slot's angle about (160, 120)
    QuarterClockwise, // C: warped (r, c) -> turned (c, 239 - r)
    QuarterCounterClockwise // G: warped (r, c) -> turned (319 - c, r)
};

struct SlotLayout {
    char letter;
    SlotTurn turn;
    int layer; // 1 replaces, 2 fills only empty canvas pixels
    int order; // position within its layer, 0 first
    int width; // size after turning
    int height;
};

extern const std::array<SlotLayout, kSlotCount> kSlotLayouts;

// Placement order: layer 1 (C, G, A, E), then layer 2 (H, B, F, D).
constexpr std::array<int, 4> kLayer1Slots = {2, 6, 0, 4};
constexpr std::array<int, 4> kLayer2Slots = {7, 1, 5, 3};

constexpr int kCanvasWidth = 577;
constexpr int kCanvasHeight = 640;
// The composite is the canvas window starting at this column and row.
constexpr int kWindowLeft = 35;
constexpr int kWindowTop = 71;
constexpr unsigned char kBackground = 205;

} // namespace skyplan
