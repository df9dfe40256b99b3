#pragma once
// The capture device of one camera: a video device by index, a video file or
// image-sequence pattern that OpenCV opens, or a synthetic scene camera.

#include <memory>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "camerasdk/AttemptSet.h"

namespace skyplan {

class SceneCameraStream;

struct CameraSourceSpec {
    enum class Kind { Device, File, Scene };
    Kind kind = Kind::Device;
    int device = 0; // Device: the device index
    std::string path; // File: a path or pattern such as "frames/A_%03d.png"
    char slot = 'A'; // Scene: the scene camera's slot
};

// An integer is a device index, "scene:A" .. "scene:H" a scene camera,
// anything else a path. False with *error for an empty text or a bad scene slot.
bool parseCameraSource(const std::string& text, CameraSourceSpec& spec, std::string* error);

// Faults a simulated rig scripts for a camera's device.
struct CameraFaults {
    bool openFails = false;
    AttemptSet emptyReads; // reads numbered from 0 since the device was opened
};

// Whether this build carries the synthetic scene cameras.
bool sceneCamerasAvailable();

class CameraSource {
public:
    CameraSource();
    ~CameraSource();
    CameraSource(const CameraSource&) = delete;
    CameraSource& operator=(const CameraSource&) = delete;

    // Replaces whatever was open. False when the device does not open; *error
    // then says why when there is more to say than that.
    bool open(const CameraSourceSpec& spec, bool loop, const CameraFaults& faults,
              std::string* error);
    bool isOpened() const { return m_opened; }
    // Asks the device for a frame property; whether it accepts is not examined.
    void set(int property, double value);
    // The next frame; empty when there is none. A video device waits for its
    // next frame; a file or sequence gives its next one at once; a scene camera
    // shows scene frame `sceneFrame` (the rig's pass clock says which), or the
    // one after the last it showed when that is negative.
    void read(cv::Mat& frame, long sceneFrame = -1);
    const CameraSourceSpec& spec() const { return m_spec; }
    void release();

private:
    bool openCapture();

    CameraSourceSpec m_spec;
    bool m_loop = false;
    CameraFaults m_faults;
    bool m_opened = false;
    long m_reads = 0;
    cv::VideoCapture m_capture;
    long m_sceneFrame = -1; // index of the scene frame delivered last
    // A scene camera's frames, redrawn only where its objects move.
    std::unique_ptr<SceneCameraStream> m_scene;
};

} // namespace skyplan
