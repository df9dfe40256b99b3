// The page's use of the capture's frames: the placement fit proposed from
// the newest record (applied by the page through the ordinary change request
// once the user accepts), the live seam figures of the values as they are,
// and one slot's camera frame as an MJPEG stream. Without a capture link the
// fit and the seams answer why they are not offered.
#pragma once

#include "CaptureLink.h"
#include "ComponentLink.h"
#include "PlacementProposal.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace tune {

class FitEndpoint {
public:
    FitEndpoint(ComponentLink& component, const ComponentDescription& description,
                CaptureLink* capture, const std::atomic<bool>& stopping);

    // POST /api/fit, GET /api/seams, GET /camera.mjpg?slot=A.
    void routes(httplib::Server& server);
    // The "capture" entry of the page's state.
    nlohmann::json stateJson() const;

private:
    std::string seamsJson(int* status);
    std::string fitJson(int* status);

    ComponentLink& m_component;
    const ComponentDescription& m_description;
    CaptureLink* m_capture; // null: no --capture
    const std::atomic<bool>& m_stopping;

    std::mutex m_fitting; // one fit at a time; others are told so
    std::mutex m_seamMutex;
    std::uint64_t m_seamSequence = 0; // the record and values the figures are of
    ParameterValues m_seamValues;
    std::string m_seamAnswer;
};

// Why Fit is not offered, for the page.
extern const char* const kNoCaptureReason;

} // namespace tune
