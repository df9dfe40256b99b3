#include "ActivationGate.h"

#include <chrono>

namespace skyplan {

bool ActivationGate::enter()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return false;
    ++m_pending;
    return true;
}

bool ActivationGate::sleepUnlessClosed(unsigned milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_closed; });
    return !m_closed;
}

void ActivationGate::leave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_pending;
    m_changed.notify_all();
}

void ActivationGate::closeAndWait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_pending == 0; });
}

} // namespace skyplan
