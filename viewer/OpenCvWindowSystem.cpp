#include "OpenCvWindowSystem.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include "QtWindowPaint.h"

namespace skyplan {

namespace {
// A plain resizable window whose picture fills it: without the toolbar and
// status bar that HighGUI's Qt backend adds by default, and stretched to the
// window rather than letterboxed to the image's aspect ratio.
constexpr int kWindowFlags = cv::WINDOW_NORMAL | cv::WINDOW_GUI_NORMAL | cv::WINDOW_FREERATIO;
} // namespace

OpenCvWindowSystem::OpenCvWindowSystem()
{
    // The viewer's images are small: OpenCV's worker threads would cost more
    // spinning between frames than they save, so its functions run on the
    // calling thread.
    cv::setNumThreads(0);
}

void OpenCvWindowSystem::prepareProcess()
{
    // Through shared memory, Qt waits for the X server after each window's
    // paint; for nine small windows sending the pixels costs both sides less.
    // A user's own choice stays.
    setenv("QT_XCB_NO_MITSHM", "1", 0);
}

void OpenCvWindowSystem::namedWindow(const std::string& title)
{
    if (!m_openTitles.insert(title).second)
        return;
    cv::namedWindow(title, kWindowFlags);
    markViewOpaque(title);
}

void OpenCvWindowSystem::resizeWindow(const std::string& title, int width, int height)
{
    cv::resizeWindow(title, width, height);
    const auto shown = m_shown.find(title);
    if (shown != m_shown.end())
        shown->second.areaAsked.forget();
}

void OpenCvWindowSystem::moveWindow(const std::string& title, int x, int y)
{
    cv::moveWindow(title, x, y);
}

void OpenCvWindowSystem::imshow(const std::string& title, const cv::Mat& image)
{
    m_events.shown();
    Shown& shown = m_shown[title];
    // The window's size now, or a moment ago: the user may have resized it.
    const ViewerClock::time_point now = ViewerClock::now();
    if (shown.areaAsked.due(now)) {
        shown.area = cv::getWindowImageRect(title).size();
        shown.areaAsked.done(now);
    }
    const cv::Size area = shown.area;
    if (area.width <= 0 || area.height <= 0 || area == image.size()) {
        cv::imshow(title, image);
        return;
    }
    // Averaging is cheap only for whole-number shrink factors (a camera frame
    // into a window of half its size); any other size is interpolated.
    const bool wholeFactors = image.cols % area.width == 0 && image.rows % area.height == 0;
    cv::resize(image, shown.fitted, area, 0, 0, wholeFactors ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::imshow(title, shown.fitted);
}

void OpenCvWindowSystem::waitKey(int milliseconds)
{
    // HighGUI's own wait polls the window system every millisecond, which
    // costs an idle viewer a few percent of a core; the pending events are
    // handled once instead (in a cycle that showed a picture, and otherwise
    // every few cycles), and what is left of the interval since the previous
    // wait began is slept. The key code is ignored either way.
    const ViewerClock::time_point now = ViewerClock::now();
    if (m_events.due(now)) {
        cv::pollKey();
        m_events.polled(now);
    }
    const ViewerClock::duration sleep =
        m_pacing.begin(now, std::chrono::milliseconds(milliseconds));
    if (sleep > ViewerClock::duration::zero())
        std::this_thread::sleep_until(now + sleep);
}

void OpenCvWindowSystem::destroyAllWindows()
{
    cv::destroyAllWindows();
    m_openTitles.clear();
    m_shown.clear();
}

} // namespace skyplan
