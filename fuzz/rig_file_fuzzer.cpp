// The simulated camera rig's description file, as the capture program reads
// it from the path in camera.sdk.rig.
//
// Input: the file's text. A refusal must name the file and line; an accepted
// rig is then driven through every SDK operation, numbers out of range
// included, and must answer as its description scripts.
#include "camerasdk/RigFile.h"
#include "camerasdk/SimulatedRig.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "FuzzCheck.h"

using skyplan::fuzz::require;

namespace {

void driveRig(const skyplan::RigDescription& rig)
{
    std::ostringstream log;
    skyplan::SimulatedRig sdk(rig, &log);
    const int cameras = static_cast<int>(rig.cameras.size());
    for (int round = 0; round < 3; ++round) {
        sdk.open();
        sdk.nm30_get_number();
        for (int number = -1; number <= cameras + 1; ++number) {
            const char* id = sdk.nm30_get_id(number);
            const bool known = number >= 1 && number <= cameras;
            require(known || id == nullptr, "a number without a camera line has no identifier");
            // The SDK answers C strings: a serial with a null byte ends there.
            if (id != nullptr)
                require(
                    std::strcmp(rig.cameras[static_cast<std::size_t>(number - 1)].serial.c_str(),
                                id) == 0,
                    "an identifier is the camera's serial number");
            const int result = sdk.nm30_set_panorama_mode(number, round == 0 ? 0 : 11);
            require(known || result == 1,
                    "a number without a camera line fails its panorama switch");
        }
        sdk.close();
    }
    const std::size_t callsPerRound = 3 + 2 * static_cast<std::size_t>(cameras + 3);
    require(sdk.callCount() == 3 * callsPerRound, "every call is counted");
    require(sdk.calls().size() == std::min(sdk.callCount(), skyplan::SimulatedRig::keptCalls),
            "the latest calls are kept");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    skyplan::RigDescription rig;
    std::string error;
    if (!skyplan::parseRig(in, "rigs/fuzz.txt", rig, &error)) {
        require(error.rfind("rigs/fuzz.txt:", 0) == 0, "a refusal names the file and line");
        require(error.find('\n') == std::string::npos, "a refusal is one line");
        return 0;
    }
    skyplan::resolveRigSources(rig, "rigs/fuzz.txt");
    driveRig(rig);
    return 0;
}
