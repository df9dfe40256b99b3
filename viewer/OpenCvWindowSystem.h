#pragma once
// The viewer's windows drawn by OpenCV's HighGUI.

#include "WindowSystem.h"

namespace skyplan {

class OpenCvWindowSystem : public WindowSystem {
 public:
  void namedWindow(const std::string& title) override;
  void resizeWindow(const std::string& title, int width, int height) override;
  void moveWindow(const std::string& title, int x, int y) override;
  void imshow(const std::string& title, const cv::Mat& image) override;
  void waitKey(int milliseconds) override;
  void destroyAllWindows() override;
};

}  // namespace skyplan
