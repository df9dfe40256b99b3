#include "manager/StopWatchdog.h"

#include "coil/Log.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace RTC {

namespace {
std::atomic<bool> armed{false};
std::atomic<const char*> currentStep{"stopping"};
} // namespace

void armStopWatchdog(std::chrono::milliseconds limit)
{
    if (armed.exchange(true))
        return;
    std::thread([limit] {
        std::this_thread::sleep_for(limit);
        log::error("stop not done after " + std::to_string(limit.count()) + " ms (" +
                   currentStep.load() + "): exiting without finishing it");
        std::_Exit(1);
    }).detach();
}

void noteStopStep(const char* step)
{
    currentStep = step;
}

} // namespace RTC
