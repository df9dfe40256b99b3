#include "scene/SceneCamera.h"

namespace skyplan {

// Placeholder until the renderer lands: a mid-grey frame per known slot.
bool renderSceneCamera(char slot, long, cv::Mat& out) {
  if (slot < 'A' || slot > 'H') {
    out.release();
    return false;
  }
  out.create(kSceneFrameHeight, kSceneFrameWidth, CV_8UC3);
  out.setTo(cv::Scalar(90, 90, 90));
  return true;
}

void renderGroundPlane(long, cv::Mat& out) {
  out.create(kGroundPlaneHeight, kGroundPlaneWidth, CV_8UC3);
  out.setTo(cv::Scalar(90, 90, 90));
}

}  // namespace skyplan
