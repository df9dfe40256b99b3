#pragma once
// The capture device of one camera: a video device by index, a video file or
// image-sequence pattern that OpenCV opens, or a synthetic scene camera.

#include <string>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "camerasdk/AttemptSet.h"

namespace skyplan {

struct CameraSourceSpec
{
  enum class Kind { Device, File, Scene };
  Kind kind = Kind::Device;
  int device = 0;    // Device: the device index
  std::string path;  // File: a path or pattern such as "frames/A_%03d.png"
  char slot = 'A';   // Scene: the scene camera's slot
};

// An integer is a device index, "scene:A" .. "scene:H" a scene camera,
// anything else a path. False with *error for an empty text or a bad scene slot.
bool parseCameraSource(const std::string& text, CameraSourceSpec& spec, std::string* error);

// Faults a simulated rig scripts for a camera's device.
struct CameraFaults
{
  bool openFails = false;
  AttemptSet emptyReads;  // reads numbered from 0 since the device was opened
};

// Whether this build carries the synthetic scene cameras.
bool sceneCamerasAvailable();

class CameraSource
{
public:
  // Replaces whatever was open. False when the device does not open; *error
  // then says why when there is more to say than that.
  bool open(const CameraSourceSpec& spec, bool loop, const CameraFaults& faults, std::string* error);
  bool isOpened() const { return m_opened; }
  // Asks the device for a frame property; whether it accepts is not examined.
  void set(int property, double value);
  // The next frame, waiting for it; empty when there is none. A scene camera
  // delivers kSceneFramesPerSecond like a real camera, dropping the frames a
  // slow reader misses.
  void read(cv::Mat& frame);

  static constexpr int kSceneFramesPerSecond = 30;
  void release();

private:
  bool openCapture();
  void readScene(cv::Mat& frame);

  CameraSourceSpec m_spec;
  bool m_loop = false;
  CameraFaults m_faults;
  bool m_opened = false;
  long m_reads = 0;
  cv::VideoCapture m_capture;
  long m_sceneFrame = -1;  // index of the scene frame delivered last
};

}  // namespace skyplan
