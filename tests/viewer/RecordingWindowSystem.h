#pragma once
// A window system that writes down every call, so tests can read back which
// windows were opened, sized, placed and shown what.

#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "WindowSystem.h"

namespace skyplan {

class RecordingWindowSystem : public WindowSystem {
public:
    struct Shown {
        std::string title;
        cv::Mat image;
    };

    void namedWindow(const std::string& title) override { calls.push_back("named " + title); }
    void resizeWindow(const std::string& title, int width, int height) override
    {
        calls.push_back("resize " + title + " " + std::to_string(width) + "x" +
                        std::to_string(height));
    }
    void moveWindow(const std::string& title, int x, int y) override
    {
        calls.push_back("move " + title + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void imshow(const std::string& title, const cv::Mat& image) override
    {
        calls.push_back("show " + title);
        shown.push_back({title, image.clone()});
    }
    void waitKey(int milliseconds) override
    {
        calls.push_back("wait " + std::to_string(milliseconds));
    }
    void destroyAllWindows() override { calls.push_back("destroy"); }

    std::vector<std::string> calls;
    std::vector<Shown> shown;
};

} // namespace skyplan
