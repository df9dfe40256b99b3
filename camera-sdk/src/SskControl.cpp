#include "camerasdk/SskControl.h"

#include <chrono>
#include <ostream>
#include <thread>

namespace skyplan {

namespace {
bool isSskCameraNumber(int camera)
{
    return camera >= 1 && camera <= 8;
}
} // namespace

SskControl::SskControl(SskApi& sdk, std::ostream& console, std::function<void()> pause)
    : m_sdk(sdk)
    , m_console(console)
    , m_pause(std::move(pause))
{
    if (!m_pause)
        m_pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
}

bool SskControl::retry(const char* operation, const std::function<bool()>& attempt)
{
    for (int count = 0; count < kAttempts; ++count) {
        if (attempt())
            return true;
        m_console << "[debug]SSK Error " << operation << " = [" << count << "]RetryCnt"
                  << std::endl;
        m_pause();
    }
    return false;
}

int SskControl::open()
{
    switch (m_sdk.open()) {
    case 0:
        return 0;
    case 1:
        return 2;
    default:
        return 3;
    }
}

void SskControl::close()
{
    m_sdk.close();
}

int SskControl::getCameraNumber()
{
    int count = 0;
    retry("nm30_get_number()", [&] {
        count = m_sdk.nm30_get_number();
        return count != 0;
    });
    return count > 8 ? 9 : count;
}

std::optional<std::string> SskControl::getCameraId(int camera)
{
    if (!isSskCameraNumber(camera))
        return std::nullopt;
    std::optional<std::string> id;
    retry("nm30_get_id()", [&] {
        // The SDK's string is only valid now: copy it at once.
        if (const char* text = m_sdk.nm30_get_id(camera))
            id = std::string(text);
        return id.has_value();
    });
    return id;
}

bool SskControl::isAcceptedPanoramaMode(int mode)
{
    switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 11:
        return true;
    default:
        return false;
    }
}

int SskControl::setPanoramaMode(int camera, int mode)
{
    if (!isSskCameraNumber(camera) || !isAcceptedPanoramaMode(mode))
        return 1;
    const bool done = retry("nm30_set_panorama_mode()",
                            [&] { return m_sdk.nm30_set_panorama_mode(camera, mode) == 0; });
    return done ? 0 : 1;
}

int SskControl::panoramaModeForChangeMode(int changeMode)
{
    return (changeMode == 1 || changeMode == 2) ? 11 : 0;
}

int SskControl::setChangeMode(int camera, int changeMode)
{
    return setPanoramaMode(camera, panoramaModeForChangeMode(changeMode));
}

} // namespace skyplan
