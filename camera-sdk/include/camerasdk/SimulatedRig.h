#pragma once
// The SDK backend of a simulated rig: answers as its description scripts and
// records its latest calls, so tests can see what the program asked. The
// record is bounded: a rig that runs for days asks the SDK in every cycle.

#include <cstddef>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "camerasdk/RigDescription.h"
#include "camerasdk/SskApi.h"

namespace skyplan {

struct SdkCall {
    std::string
        operation; // "open", "close", "nm30_get_number", "nm30_get_id", "nm30_set_panorama_mode"
    int camera = 0; // SSK camera number, 0 when the operation takes none
    int mode = 0; // panorama mode of nm30_set_panorama_mode
    std::string result; // the answer, as text ("null" for a null identifier)
};

// One line per call, the form written to the call log.
std::string describeCall(const SdkCall& call);

class SimulatedRig : public SskApi {
public:
    // Every call is also written as one line to callLog when given.
    explicit SimulatedRig(RigDescription rig, std::ostream* callLog = nullptr);

    int open() override;
    int close() override;
    int nm30_get_number() override;
    const char* nm30_get_id(int camera) override;
    int nm30_set_panorama_mode(int camera, int mode) override;

    // The latest keptCalls calls, oldest first; the call log file has them all.
    std::vector<SdkCall> calls() const;
    // Every call since the rig was made, kept or not.
    std::size_t callCount() const;
    static constexpr std::size_t keptCalls = 1024;
    const RigDescription& description() const { return m_rig; }

private:
    void record(SdkCall call);
    static int scripted(const std::vector<int>& results, std::size_t call, int fallback);
    RigCamera* camera(int number);

    RigDescription m_rig;
    std::ostream* m_callLog;
    std::size_t m_openCalls = 0;
    std::size_t m_countCalls = 0;
    std::vector<long> m_idCalls; // per camera
    std::vector<long> m_panoramaCalls; // per camera
    std::string m_idAnswer; // valid until the next nm30_get_id, like the SDK's
    mutable std::mutex m_mutex;
    std::deque<SdkCall> m_calls;
    std::size_t m_callCount = 0;
};

} // namespace skyplan
