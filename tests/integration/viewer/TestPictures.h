#pragma once
// Pictures to send to the viewer, and the check that a window on the screen
// shows one of them scaled to the window.

#include <string>

#include <opencv2/core/mat.hpp>

#include "XWindows.h"

namespace skyplan::test {

// Four coloured quadrants, different for every slot letter, with the letter
// large in the middle, so a screenshot shows which picture went where.
cv::Mat slotPicture(char slot, cv::Size size);

// True when the window's area of `screen` shows `picture` scaled to the
// window; otherwise false with the reason in `why`.
bool windowShows(const cv::Mat& screen, const XWindow& window, const cv::Mat& picture,
                 std::string* why);

} // namespace skyplan::test
