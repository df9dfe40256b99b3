// When and how the manager checks its names in the naming services:
// naming.update.enable, naming.update.interval (seconds), naming.update.rebind.
#pragma once

#include <coil/Properties.h>

#include <chrono>
#include <string>
#include <vector>

namespace RTC {

struct NamingUpdateSettings {
    bool enabled = true;
    std::chrono::milliseconds interval{10000};
    // Bind again a name lost while the naming service stayed up, not only
    // after the service was unreachable.
    bool rebind = true;
};

// A bad interval keeps the default and adds one line to problems.
NamingUpdateSettings namingUpdateSettings(const coil::Properties& config,
                                          std::vector<std::string>& problems);

} // namespace RTC
