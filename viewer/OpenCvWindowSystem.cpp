#include "OpenCvWindowSystem.h"

#include <opencv2/highgui.hpp>

namespace skyplan {

namespace {
// A plain resizable window whose picture fills it: without the toolbar and
// status bar that HighGUI's Qt backend adds by default, and stretched to the
// window rather than letterboxed to the image's aspect ratio.
constexpr int kWindowFlags = cv::WINDOW_NORMAL | cv::WINDOW_GUI_NORMAL | cv::WINDOW_FREERATIO;
}  // namespace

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
  cv::imshow(title, image);
}

void OpenCvWindowSystem::waitKey(int milliseconds) {
  cv::waitKey(milliseconds);
}

void OpenCvWindowSystem::destroyAllWindows() {
  cv::destroyAllWindows();
  m_openTitles.clear();
}

}  // namespace skyplan
