// The synthetic scene: a yard seen from above and by the eight cameras A..H.
//
// Each camera frame is rendered through the inverse of the overhead
// composition's geometry for its slot (ground-plane perspective, the slot's
// turn, its default placement), so that composing the eight frames with the
// default configuration gives back one coherent ground plane.
// Pure OpenCV; no middleware.
#pragma once

#include <opencv2/core.hpp>

namespace skyplan {

constexpr int kSceneFrameWidth = 320;
constexpr int kSceneFrameHeight = 240;
constexpr int kGroundPlaneWidth = 471;   // composite columns
constexpr int kGroundPlaneHeight = 495;  // composite rows

// Frame of camera `slot` ('A'..'H') at `frameIndex`: out becomes a 320x240
// CV_8UC3 BGR image. Returns false (out left empty) for any other slot.
// Safe to call from several threads.
bool renderSceneCamera(char slot, long frameIndex, cv::Mat& out);

// The scene's own overhead rendering in composite coordinates: out becomes
// a 471x495 CV_8UC3 BGR image of the ground with the moving objects at
// `frameIndex`.
void renderGroundPlane(long frameIndex, cv::Mat& out);

}  // namespace skyplan
