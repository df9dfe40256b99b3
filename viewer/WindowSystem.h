#pragma once
// The window operations the viewer needs. The program draws with OpenCV's
// windows; tests record the calls instead, so the window logic runs without
// a display.

#include <string>

namespace cv {
class Mat;
}

namespace skyplan {

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Opens the window when it does not exist; leaves an existing one alone.
    virtual void namedWindow(const std::string& title) = 0;
    virtual void resizeWindow(const std::string& title, int width, int height) = 0;
    virtual void moveWindow(const std::string& title, int x, int y) = 0;
    // Shows the image scaled to the window's size.
    virtual void imshow(const std::string& title, const cv::Mat& image) = 0;
    // Processes window events for up to the given time.
    virtual void waitKey(int milliseconds) = 0;
    virtual void destroyAllWindows() = 0;
};

} // namespace skyplan
