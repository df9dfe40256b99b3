#include "CameraSource.h"

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "LoggedValue.h"

#ifdef SKYPLAN_HAVE_SCENE
#include "scene/SceneCamera.h"
#endif

namespace skyplan {

namespace {

bool parseDeviceIndex(const std::string& text, int& index)
{
  if (text.empty() || text.size() > 6)
    return false;
  for (char c : text)
    if (c < '0' || c > '9')
      return false;
  index = std::atoi(text.c_str());
  return true;
}

}  // namespace

bool parseCameraSource(const std::string& text, CameraSourceSpec& spec, std::string* error)
{
  spec = CameraSourceSpec{};
  if (text.empty()) {
    if (error)
      *error = "empty camera source";
    return false;
  }
  if (parseDeviceIndex(text, spec.device)) {
    spec.kind = CameraSourceSpec::Kind::Device;
    return true;
  }
  if (text.rfind("scene:", 0) == 0) {
    const std::string slot = text.substr(6);
    if (slot.size() != 1 || slot[0] < 'A' || slot[0] > 'H') {
      if (error)
        *error = "camera source \"" + loggedValue(text) + "\" names no scene camera A to H";
      return false;
    }
    spec.kind = CameraSourceSpec::Kind::Scene;
    spec.slot = slot[0];
    return true;
  }
  spec.kind = CameraSourceSpec::Kind::File;
  spec.path = text;
  return true;
}

bool sceneCamerasAvailable()
{
#ifdef SKYPLAN_HAVE_SCENE
  return true;
#else
  return false;
#endif
}

bool CameraSource::openCapture()
{
  try {
    if (m_spec.kind == CameraSourceSpec::Kind::Device)
      m_capture.open(m_spec.device);
    else if (m_spec.path.find('%') != std::string::npos)
      m_capture.open(m_spec.path, cv::CAP_IMAGES);  // an image-sequence pattern
    else
      m_capture.open(m_spec.path);
    return m_capture.isOpened();
  } catch (const cv::Exception&) {
    return false;
  }
}

bool CameraSource::open(const CameraSourceSpec& spec, bool loop, const CameraFaults& faults,
                        std::string* error)
{
  release();
  m_spec = spec;
  m_loop = loop;
  m_faults = faults;
  m_reads = 0;
  if (faults.openFails)
    return false;
  if (spec.kind == CameraSourceSpec::Kind::Scene) {
    if (!sceneCamerasAvailable()) {
      if (error)
        *error = "scene cameras are unavailable: this program was built without the scene library";
      return false;
    }
    m_sceneFrame = -1;
    m_opened = true;
    return true;
  }
  m_opened = openCapture();
  return m_opened;
}

void CameraSource::set(int property, double value)
{
  if (m_opened && m_spec.kind != CameraSourceSpec::Kind::Scene)
    m_capture.set(property, value);
}

void CameraSource::read(cv::Mat& frame)
{
  frame.release();
  if (!m_opened)
    return;
  const long readNumber = m_reads++;
  if (m_faults.emptyReads.contains(readNumber))
    return;
  if (m_spec.kind == CameraSourceSpec::Kind::Scene) {
    readScene(frame);
    return;
  }
  try {
    m_capture >> frame;
    if (frame.empty() && m_loop && m_spec.kind == CameraSourceSpec::Kind::File) {
      // At the end of a file or sequence start again from its first frame.
      m_capture.release();
      if (openCapture())
        m_capture >> frame;
    }
  } catch (const cv::Exception&) {
    frame.release();
  }
}

namespace {

// One clock for all scene cameras, so the cameras of one pass show the same instant.
std::chrono::steady_clock::time_point sceneClockStart()
{
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

}  // namespace

void CameraSource::readScene(cv::Mat& frame)
{
  using namespace std::chrono;
  const auto period = duration_cast<steady_clock::duration>(seconds(1)) / kSceneFramesPerSecond;
  const auto start = sceneClockStart();
  // Like a camera: the newest frame not delivered yet, or else wait for the next one.
  const long newest = static_cast<long>((steady_clock::now() - start) / period);
  if (newest > m_sceneFrame) {
    m_sceneFrame = newest;
  } else {
    ++m_sceneFrame;
    std::this_thread::sleep_until(start + period * m_sceneFrame);
  }
#ifdef SKYPLAN_HAVE_SCENE
  renderSceneCamera(m_spec.slot, m_sceneFrame, frame);
#else
  frame.release();
#endif
}

void CameraSource::release()
{
  m_capture.release();
  m_opened = false;
}

}  // namespace skyplan
