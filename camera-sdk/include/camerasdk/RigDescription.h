#pragma once
// A simulated camera rig: the cameras in SSK number order and the results
// scripted for fault tests.

#include <string>
#include <vector>

#include "camerasdk/AttemptSet.h"

namespace skyplan {

struct RigCamera {
    std::string serial; // what nm30_get_id answers
    std::string source; // camera source of its capture device; empty: the default
    AttemptSet nullIdAttempts; // nm30_get_id answers null on these calls
    AttemptSet panoramaFailAttempts; // nm30_set_panorama_mode fails on these calls
    int panoramaFailResult = 1;
    bool deviceFails = false; // its capture device does not open
    AttemptSet emptyFrameReads; // these reads of its device give an empty frame
};

struct RigDescription {
    std::vector<RigCamera> cameras; // cameras[0] is SSK camera 1
    std::vector<int> openResults; // per call of open; the last repeats; empty: 0
    std::vector<int> countResults; // per call of nm30_get_number; empty: camera count
};

// Eight cameras with the serial numbers the component is configured for by
// default, on the default sources; used when no rig file is named.
RigDescription defaultRig();

} // namespace skyplan
