#pragma once
// The program's wrapper over the SDK: result mapping, range checks and one
// retry rule (six attempts, a line and a 100 ms pause after each failure).

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "camerasdk/SskApi.h"

namespace skyplan {

class SskControl {
public:
    static constexpr int kAttempts = 6;

    // The pause defaults to 100 ms of sleep; tests pass a no-op.
    SskControl(SskApi& sdk, std::ostream& console, std::function<void()> pause = {});

    // 0 ready, 2 no camera connected, 3 other error.
    int open();
    void close();
    // Camera count, 0 when every attempt failed, 9 for any count above 8.
    int getCameraNumber();
    // Serial number of SSK camera 1..8, or none.
    std::optional<std::string> getCameraId(int camera);
    // 0 success, 1 failure.
    int setPanoramaMode(int camera, int mode);
    // Change mode 1 and 2 send panorama mode 11, any other 0.
    int setChangeMode(int camera, int changeMode);

    static int panoramaModeForChangeMode(int changeMode);
    static bool isAcceptedPanoramaMode(int mode);

private:
    // Runs attempt until it succeeds or kAttempts have failed.
    bool retry(const char* operation, const std::function<bool()>& attempt);

    SskApi& m_sdk;
    std::ostream& m_console;
    std::function<void()> m_pause;
};

} // namespace skyplan
