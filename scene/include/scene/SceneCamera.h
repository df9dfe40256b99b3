// The synthetic scene: a yard seen from above and by the eight cameras A..H.
//
// Each camera frame is rendered through the inverse of the overhead
// composition's geometry for its slot (ground-plane perspective, the slot's
// turn, its default placement), so that composing the eight frames with the
// default configuration gives back one coherent ground plane.
// Pure OpenCV; no middleware.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace skyplan {

constexpr int kSceneFrameWidth = 320;
constexpr int kSceneFrameHeight = 240;
constexpr int kGroundPlaneWidth = 471; // composite columns
constexpr int kGroundPlaneHeight = 495; // composite rows

// Frame of camera `slot` ('A'..'H') at `frameIndex`: out becomes a 320x240
// CV_8UC3 BGR image. Returns false (out left empty) for any other slot.
// Safe to call from several threads.
bool renderSceneCamera(char slot, long frameIndex, cv::Mat& out);

// The frames of one scene camera in sequence, as a capture device delivers
// them: the camera's still picture (sky and painted ground) is drawn once,
// and each frame puts back only the pixels the moving objects covered in the
// frame before and draws the objects where they are now. Every frame equals
// renderSceneCamera's for the same index. One thread at a time.
class SceneCameraStream {
public:
    // False from valid() for any slot but 'A'..'H'.
    explicit SceneCameraStream(char slot);
    bool valid() const { return slot_ != 0; }

    // The frame at `frameIndex` (any order of indices); the picture stays
    // valid until the next call. Empty for an invalid slot.
    const cv::Mat& render(long frameIndex);

private:
    char slot_;
    cv::Mat frame_;
    std::vector<int> objectPixels_; // pixels the objects cover in frame_
};

// The scene's own overhead rendering in composite coordinates: out becomes
// a 471x495 CV_8UC3 BGR image of the ground with the moving objects at
// `frameIndex`.
void renderGroundPlane(long frameIndex, cv::Mat& out);

} // namespace skyplan
