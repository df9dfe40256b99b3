// One slot's image as the composition makes it: the frame warped onto the
// ground plane, then turned to the slot's heading. The composition and the
// placement fit share these, so what the fit compares is what is composed.
#pragma once

#include <opencv2/core.hpp>

#include "Composition.h"

namespace skyplan {

// The frame (320 x 240, checked by the caller) as a CV_8UC3 image of its own.
cv::Mat frameImage(const FrameRef& frame);

// The ground-plane warp of a frame image: bilinear, outside pixels black.
cv::Mat groundWarp(const cv::Mat& frame);

// The warped image of slot (0..7) turned as the slot table says; angle is
// used by the rotated slots only.
cv::Mat turnSlotImage(int slot, const cv::Mat& warped, int angle);

} // namespace skyplan
