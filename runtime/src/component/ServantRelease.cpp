#include "component/ServantRelease.h"

#include <chrono>
#include <thread>

namespace RTC {

void awaitPoaRelease(PortableServer::ServantBase& servant)
{
    // Calls on a port are short; a port destroyed while still active would
    // otherwise hold its owner here for good.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (servant._refcount_value() > 1 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace RTC
