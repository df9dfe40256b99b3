#pragma once
// The process's camera SDK: the backend that the settings choose, loaded once
// and kept, so scripted attempt counts carry over reactivations.

#include <fstream>
#include <memory>
#include <string>

#include "camerasdk/RigDescription.h"
#include "camerasdk/SimulatedRig.h"
#include "camerasdk/SskApi.h"
#include "camerasdk/VendorLibrary.h"

namespace skyplan {

struct SdkSettings {
    std::string library; // vendor library path; when set the rig file is not used
    std::string rigFile; // simulated rig; empty: the built-in eight-camera rig
    std::string callLog; // the simulated rig appends one line per SDK call here
    VendorSymbols symbols;
};

// Forwards to the loaded backend; before a successful load every operation
// fails (open reports an error other than "no camera").
class CameraSdk : public SskApi {
public:
    // Does nothing once loaded. On failure *error is one line naming the cause.
    bool load(const SdkSettings& settings, std::string* error);
    bool loaded() const { return m_backend != nullptr; }
    // The simulated rig's description, null for the vendor library.
    const RigDescription* rig() const;
    // The simulated rig itself, null for the vendor library.
    const SimulatedRig* simulatedRig() const { return m_rig; }

    int open() override;
    int close() override;
    int nm30_get_number() override;
    const char* nm30_get_id(int camera) override;
    int nm30_set_panorama_mode(int camera, int mode) override;

private:
    std::unique_ptr<std::ofstream> m_callLog;
    std::unique_ptr<SskApi> m_backend;
    SimulatedRig* m_rig = nullptr;
};

} // namespace skyplan
