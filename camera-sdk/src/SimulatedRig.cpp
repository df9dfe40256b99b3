#include "camerasdk/SimulatedRig.h"

namespace skyplan {

std::string describeCall(const SdkCall& call)
{
    std::string line = call.operation + "(";
    if (call.operation == "nm30_get_id")
        line += std::to_string(call.camera);
    else if (call.operation == "nm30_set_panorama_mode")
        line += std::to_string(call.camera) + ", " + std::to_string(call.mode);
    return line + ") = " + call.result;
}

SimulatedRig::SimulatedRig(RigDescription rig, std::ostream* callLog)
    : m_rig(std::move(rig))
    , m_callLog(callLog)
    , m_idCalls(m_rig.cameras.size(), 0)
    , m_panoramaCalls(m_rig.cameras.size(), 0)
{ }

int SimulatedRig::scripted(const std::vector<int>& results, std::size_t call, int fallback)
{
    if (results.empty())
        return fallback;
    return results[call < results.size() ? call : results.size() - 1];
}

RigCamera* SimulatedRig::camera(int number)
{
    if (number < 1 || static_cast<std::size_t>(number) > m_rig.cameras.size())
        return nullptr;
    return &m_rig.cameras[static_cast<std::size_t>(number - 1)];
}

void SimulatedRig::record(SdkCall call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_callLog)
        *m_callLog << describeCall(call) << std::endl;
    m_calls.push_back(std::move(call));
    if (m_calls.size() > keptCalls)
        m_calls.pop_front();
    ++m_callCount;
}

int SimulatedRig::open()
{
    const int result = scripted(m_rig.openResults, m_openCalls++, 0);
    record({"open", 0, 0, std::to_string(result)});
    return result;
}

int SimulatedRig::close()
{
    record({"close", 0, 0, "0"});
    return 0;
}

int SimulatedRig::nm30_get_number()
{
    const int fallback = static_cast<int>(m_rig.cameras.size());
    const int result = scripted(m_rig.countResults, m_countCalls++, fallback);
    record({"nm30_get_number", 0, 0, std::to_string(result)});
    return result;
}

const char* SimulatedRig::nm30_get_id(int number)
{
    RigCamera* cam = camera(number);
    const char* answer = nullptr;
    if (cam) {
        const long attempt = m_idCalls[static_cast<std::size_t>(number - 1)]++;
        if (!cam->nullIdAttempts.contains(attempt)) {
            m_idAnswer = cam->serial;
            answer = m_idAnswer.c_str();
        }
    }
    record({"nm30_get_id", number, 0, answer ? "\"" + std::string(answer) + "\"" : "null"});
    return answer;
}

int SimulatedRig::nm30_set_panorama_mode(int number, int mode)
{
    RigCamera* cam = camera(number);
    int result = 1;
    if (cam) {
        const long attempt = m_panoramaCalls[static_cast<std::size_t>(number - 1)]++;
        result = cam->panoramaFailAttempts.contains(attempt) ? cam->panoramaFailResult : 0;
    }
    record({"nm30_set_panorama_mode", number, mode, std::to_string(result)});
    return result;
}

std::vector<SdkCall> SimulatedRig::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<SdkCall>(m_calls.begin(), m_calls.end());
}

std::size_t SimulatedRig::callCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callCount;
}

} // namespace skyplan
