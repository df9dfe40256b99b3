#include "RecoveryRules.h"

namespace skyplan {

bool RecoveryRules::onError(std::int32_t resetRequest)
{
    m_resetRequest = resetRequest;
    if (resetRequest != 1 || m_retryCount > retryLimit) {
        m_recoveryDeclined = true;
        return false;
    }
    return true;
}

bool RecoveryRules::onReset()
{
    bool activate = false;
    if (m_resetRequest == 1 && m_retryCount <= retryLimit) {
        ++m_retryCount;
        activate = true;
    }
    // A reset after a declined recovery came from outside: full budget again.
    if (m_recoveryDeclined) {
        m_retryCount = 1;
        m_recoveryDeclined = false;
    }
    return activate;
}

} // namespace skyplan
