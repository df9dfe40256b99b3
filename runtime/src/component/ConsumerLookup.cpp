#include "component/ConsumerLookup.h"

#include <algorithm>

namespace RTC {

namespace {

std::string valueOf(const std::vector<std::pair<std::string, std::string>>& properties,
                    const std::string& key)
{
    for (const auto& property : properties)
        if (property.first == key)
            return property.second;
    return "";
}

bool isOwn(const std::vector<std::string>& own_iors, const std::string& ior)
{
    return std::find(own_iors.begin(), own_iors.end(), ior) != own_iors.end();
}

} // namespace

std::string qualifiedInterfaceKey(const std::string& port_name, const char* polarity,
                                  const std::string& type_name, const std::string& instance_name)
{
    std::size_t dot = port_name.find('.');
    std::string component = dot == std::string::npos ? "" : port_name.substr(0, dot);
    std::string port = dot == std::string::npos ? port_name : port_name.substr(dot + 1);
    return component + ".port." + port + "." + polarity + "." + type_name + "." + instance_name;
}

ConsumerLookup lookUpProvider(const std::string& port_name, const std::string& type_name,
                              const std::string& instance_name,
                              const std::vector<std::pair<std::string, std::string>>& properties,
                              const std::vector<std::string>& own_iors)
{
    ConsumerLookup result;
    // Named by the tool that connected the ports.
    const std::string required_key =
        qualifiedInterfaceKey(port_name, "required", type_name, instance_name);
    const std::string required = valueOf(properties, required_key);
    if (!required.empty()) {
        if (required.compare(0, 4, "IOR:") == 0) {
            result.ior = required;
            return result;
        }
        result.ior = valueOf(properties, required);
        if (result.ior.empty())
            result.why = "the connection names provider \"" + required +
                "\" but offers no reference under it";
        return result;
    }
    // The older form: the same type and instance name.
    const std::string older = valueOf(properties, "port." + type_name + "." + instance_name);
    if (!older.empty() && !isOwn(own_iors, older)) {
        result.ior = older;
        return result;
    }
    // The one provider of the type the connection offers.
    const std::string infix = ".provided." + type_name + ".";
    std::vector<std::string> found;
    for (const auto& property : properties) {
        const std::string& key = property.first;
        std::size_t at = key.find(infix);
        if (at == std::string::npos || key.find(".port.") == std::string::npos ||
            key.find('.', at + infix.size()) != std::string::npos || property.second.empty() ||
            isOwn(own_iors, property.second))
            continue;
        if (std::find(found.begin(), found.end(), property.second) == found.end())
            found.push_back(property.second);
    }
    if (found.size() == 1) {
        result.ior = found.front();
        return result;
    }
    result.why = found.empty() ? "the connection offers no provider of " + type_name
                               : "the connection offers several providers of " + type_name +
            "; name one with " + required_key;
    return result;
}

} // namespace RTC
