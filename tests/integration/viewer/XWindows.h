#pragma once
// What an X display shows: its top-level windows as the window system
// reports them, and the screen's pixels.

#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace skyplan::test {

struct XWindow {
    std::string title; // _NET_WM_NAME (UTF-8), else WM_NAME
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false; // mapped, with every ancestor mapped
};

// The root window's children, bottom first; empty when the display cannot
// be opened.
std::vector<XWindow> topLevelWindows(const std::string& display);

// The viewable top-level windows with the given title.
std::vector<XWindow> viewableWindowsTitled(const std::string& display, const std::string& title);

// Resizes the viewable top-level windows with the given title, as a user's
// window manager does; false when there is none or the display cannot be opened.
bool resizeWindowsTitled(const std::string& display, const std::string& title, int width,
                         int height);

// The whole screen as a CV_8UC3 blue-green-red image; empty on failure.
cv::Mat screenshot(const std::string& display);

} // namespace skyplan::test
