#include "dataport/PortDefaults.h"

#include "coil/Log.h"

namespace RTC {
namespace dataport {

PortSettings portSettingsFrom(const coil::Properties& settings, const std::string& who)
{
    PropertyMap keys;
    for (const char* key :
         {"dataport.stall_timeout", "dataport.give_up_time", "dataport.allow_dup_connection"})
        if (settings.hasKey(key))
            keys[key] = settings.getProperty(key);
    std::vector<std::string> warnings;
    PortSettings result = readPortSettings(keys, warnings);
    for (const std::string& warning : warnings)
        log::warn(who + ": " + warning);
    return result;
}

} // namespace dataport
} // namespace RTC
