#include "camerasdk/CameraSdk.h"

#include "camerasdk/RigFile.h"
#include <coil/LoggedValue.h>

namespace skyplan {

bool CameraSdk::load(const SdkSettings& settings, std::string* error)
{
    if (m_backend)
        return true;
    if (!settings.library.empty()) {
        m_backend = VendorLibrary::load(settings.library, settings.symbols, error);
        return m_backend != nullptr;
    }
    RigDescription description = defaultRig();
    if (!settings.rigFile.empty() && !loadRigFile(settings.rigFile, description, error))
        return false;
    if (!settings.callLog.empty()) {
        m_callLog = std::make_unique<std::ofstream>(settings.callLog, std::ios::app);
        if (!*m_callLog) {
            if (error)
                *error = coil::loggedValue(settings.callLog) + ": cannot open the SDK call log";
            m_callLog.reset();
            return false;
        }
    }
    auto rig = std::make_unique<SimulatedRig>(std::move(description), m_callLog.get());
    m_rig = rig.get();
    m_backend = std::move(rig);
    return true;
}

const RigDescription* CameraSdk::rig() const
{
    return m_rig ? &m_rig->description() : nullptr;
}

int CameraSdk::open()
{
    return m_backend ? m_backend->open() : -1;
}
int CameraSdk::close()
{
    return m_backend ? m_backend->close() : -1;
}
int CameraSdk::nm30_get_number()
{
    return m_backend ? m_backend->nm30_get_number() : 0;
}
const char* CameraSdk::nm30_get_id(int camera)
{
    return m_backend ? m_backend->nm30_get_id(camera) : nullptr;
}

int CameraSdk::nm30_set_panorama_mode(int camera, int mode)
{
    return m_backend ? m_backend->nm30_set_panorama_mode(camera, mode) : 1;
}

} // namespace skyplan
