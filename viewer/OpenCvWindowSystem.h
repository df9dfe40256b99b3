#pragma once
// The viewer's windows drawn by OpenCV's HighGUI.

#include <map>
#include <set>
#include <string>

#include <opencv2/core/mat.hpp>

#include "EventPolling.h"
#include "WindowSystem.h"

namespace skyplan {

class OpenCvWindowSystem : public WindowSystem {
public:
    OpenCvWindowSystem();
    // Settings the window system reads at its start; called first thing in
    // main, before any other thread runs.
    static void prepareProcess();

    void namedWindow(const std::string& title) override;
    void resizeWindow(const std::string& title, int width, int height) override;
    void moveWindow(const std::string& title, int x, int y) override;
    void imshow(const std::string& title, const cv::Mat& image) override;
    void waitKey(int milliseconds) override;
    void destroyAllWindows() override;

private:
    // HighGUI's Qt backend does not recognise an open window by a non-ASCII
    // title when asked to open it again, and would open a second one; so the
    // windows opened here are remembered until they are all destroyed.
    std::set<std::string> m_openTitles;
    struct Shown {
        // The picture at the window's own size: HighGUI then only copies it to
        // the screen instead of scaling it while it paints.
        cv::Mat fitted;
        // The window's size as last asked; asking costs a search through all
        // windows, so it is asked again only every so often, often enough to
        // follow the user's resizing.
        cv::Size area;
        RefreshInterval areaAsked{std::chrono::milliseconds(200)};
    };
    std::map<std::string, Shown> m_shown;
    EventPolling m_events;
    WaitPacing m_pacing;
};

} // namespace skyplan
