#include "OpenCvWindowSystem.h"

#include <chrono>
#include <thread>

#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

namespace skyplan {

namespace {
// A plain resizable window whose picture fills it: without the toolbar and
// status bar that HighGUI's Qt backend adds by default, and stretched to the
// window rather than letterboxed to the image's aspect ratio.
constexpr int kWindowFlags = cv::WINDOW_NORMAL | cv::WINDOW_GUI_NORMAL | cv::WINDOW_FREERATIO;
}  // namespace

OpenCvWindowSystem::OpenCvWindowSystem() {
  // The viewer's images are small: OpenCV's worker threads would cost more
  // spinning between frames than they save, so its functions run on the
  // calling thread.
  cv::setNumThreads(0);
}

void OpenCvWindowSystem::namedWindow(const std::string& title) {
  if (!m_openTitles.insert(title).second) return;
  cv::namedWindow(title, kWindowFlags);
}

void OpenCvWindowSystem::resizeWindow(const std::string& title, int width, int height) {
  cv::resizeWindow(title, width, height);
}

void OpenCvWindowSystem::moveWindow(const std::string& title, int x, int y) {
  cv::moveWindow(title, x, y);
}

void OpenCvWindowSystem::imshow(const std::string& title, const cv::Mat& image) {
  // The window's size now: the user may have resized it since.
  const cv::Rect area = cv::getWindowImageRect(title);
  if (area.width <= 0 || area.height <= 0 || area.size() == image.size()) {
    cv::imshow(title, image);
    return;
  }
  // Averaging is cheap only for whole-number shrink factors (a camera frame
  // into a window of half its size); any other size is interpolated.
  const bool wholeFactors = image.cols % area.width == 0 && image.rows % area.height == 0;
  cv::Mat& fitted = m_fitted[title];
  cv::resize(image, fitted, area.size(), 0, 0, wholeFactors ? cv::INTER_AREA : cv::INTER_LINEAR);
  cv::imshow(title, fitted);
}

void OpenCvWindowSystem::waitKey(int milliseconds) {
  // HighGUI's own wait polls the window system every millisecond, which
  // costs an idle viewer a few percent of a core; the pending events are
  // handled once instead, and the rest of the time is slept. The key code is
  // ignored either way.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  cv::pollKey();
  std::this_thread::sleep_until(until);
}

void OpenCvWindowSystem::destroyAllWindows() {
  cv::destroyAllWindows();
  m_openTitles.clear();
  m_fitted.clear();
}

}  // namespace skyplan
