#include "naming/NamingUpdate.h"

#include "manager/ManagerConfig.h"

#include <coil/stringutil.h>

#include <cmath>
#include <cstdlib>

namespace RTC {

NamingUpdateSettings namingUpdateSettings(const coil::Properties& config,
                                          std::vector<std::string>& problems)
{
    NamingUpdateSettings settings;
    settings.enabled =
        coil::toBool(config.getProperty("naming.update.enable", "YES"), "YES", "NO", true);
    settings.rebind =
        coil::toBool(config.getProperty("naming.update.rebind", "YES"), "YES", "NO", true);
    const std::string text = coil::trim(config.getProperty("naming.update.interval", "10"));
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    // An hour at most: beyond that a lost name would stay lost for too long
    // to be of use, and the milliseconds stay well inside their type.
    if (!text.empty() && *end == '\0' && std::isfinite(seconds) && seconds >= 0.1 &&
        seconds <= 3600.0)
        settings.interval = std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0));
    else
        problems.push_back("naming.update.interval \"" + text +
                           "\" is not a number of seconds from 0.1 to 3600; using 10 s");
    return settings;
}

} // namespace RTC
