#include "CameraSource.h"

#include <cerrno>
#include <cstdlib>

#include <coil/LoggedValue.h>

#include "scene/SceneCamera.h"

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

} // namespace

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
                *error = "camera source \"" + coil::loggedValue(text) +
                    "\" names no scene camera A to H";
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
    return true;
}

CameraSource::CameraSource() = default;
CameraSource::~CameraSource() = default;

bool CameraSource::openCapture()
{
    try {
        if (m_spec.kind == CameraSourceSpec::Kind::Device)
            m_capture.open(m_spec.device);
        else if (m_spec.path.find('%') != std::string::npos)
            m_capture.open(m_spec.path, cv::CAP_IMAGES); // an image-sequence pattern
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
                *error = "scene cameras are unavailable: this program was built without the scene "
                         "library";
            return false;
        }
        m_sceneFrame = -1;
        m_scene = std::make_unique<SceneCameraStream>(spec.slot);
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

void CameraSource::read(cv::Mat& frame, long sceneFrame)
{
    frame.release();
    if (!m_opened)
        return;
    const long readNumber = m_reads++;
    if (m_faults.emptyReads.contains(readNumber))
        return;
    if (m_spec.kind == CameraSourceSpec::Kind::Scene) {
        m_sceneFrame = sceneFrame >= 0 ? sceneFrame : m_sceneFrame + 1;
        // The stream keeps the picture; the caller copies it into the record.
        frame = m_scene->render(m_sceneFrame);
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

void CameraSource::release()
{
    m_capture.release();
    m_opened = false;
}

} // namespace skyplan
