#include "component/ComponentPortLimits.h"

#include <coil/LoggedValue.h>

#include <coil/stringutil.h>

#include <cerrno>
#include <cstdlib>

namespace RTC {

namespace {

std::string portKind(const std::string& port_type)
{
    if (port_type == "DataInPort")
        return "inport";
    if (port_type == "DataOutPort")
        return "outport";
    return "corbaport";
}

// The first key that is set, with its name.
bool firstSet(const coil::Properties& component, std::initializer_list<std::string> keys,
              std::string& key, std::string& text)
{
    for (const std::string& candidate : keys) {
        std::string value = coil::trim(component.getProperty(candidate));
        if (!value.empty()) {
            key = candidate;
            text = value;
            return true;
        }
    }
    return false;
}

bool parseWhole(const std::string& text, long long& value)
{
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0';
}

} // namespace

int connectionLimitSetting(const coil::Properties& component, const std::string& port_type,
                           const std::string& port_name, int default_limit, std::string& problem)
{
    std::string key, text;
    if (!firstSet(component,
                  {"port." + portKind(port_type) + "." + port_name + ".connection_limit",
                   "port.connection_limit"},
                  key, text))
        return default_limit;
    long long value = 0;
    if (!parseWhole(text, value) || value < -1 || value > 1000000) {
        problem = key + " \"" + coil::loggedValue(text) +
            "\" is not a number of connections (-1 for no limit); using " +
            std::to_string(default_limit);
        return default_limit;
    }
    return static_cast<int>(value);
}

std::size_t maxRecordSizeSetting(const coil::Properties& component, const std::string& port_name,
                                 std::size_t default_size, std::string& problem)
{
    std::string key, text;
    if (!firstSet(component,
                  {"port.inport." + port_name + ".max_record_size", "port.inport.max_record_size"},
                  key, text))
        return default_size;
    long long value = 0;
    if (!parseWhole(text, value) || value < 1) {
        problem = key + " \"" + coil::loggedValue(text) + "\" is not a size in bytes; using " +
            std::to_string(default_size);
        return default_size;
    }
    return static_cast<std::size_t>(value);
}

} // namespace RTC
