#include <rtm/ConnectionRules.h>

#include <coil/stringutil.h>
#include <algorithm>
#include <cctype>
#include <sstream>

namespace RTC {
namespace dataport {

namespace {

std::string lookup(const PropertyMap& properties, const std::string& key)
{
    auto found = properties.find(key);
    return found == properties.end() ? std::string() : found->second;
}

} // namespace

std::string normalizeDataType(const std::string& type_name)
{
    std::string name = type_name;
    std::size_t begin = name.find_first_not_of(" \t");
    std::size_t end = name.find_last_not_of(" \t");
    name = begin == std::string::npos ? std::string() : name.substr(begin, end - begin + 1);
    if (name.compare(0, 4, "IDL:") == 0) {
        name.erase(0, 4);
        std::size_t version = name.rfind(':');
        if (version != std::string::npos)
            name.erase(version);
    }
    return name;
}

bool sameDataType(const std::string& a, const std::string& b)
{
    const std::string left = normalizeDataType(a);
    const std::string right = normalizeDataType(b);
    if (left == right)
        return true;
    // Older middleware releases name a type without its module ("CameraImage");
    // such a name matches the last part of a qualified one.
    auto unqualified = [](const std::string& name) { return name.find('/') == std::string::npos; };
    auto lastPart = [](const std::string& name) { return name.substr(name.rfind('/') + 1); };
    if (unqualified(left) != unqualified(right))
        return lastPart(left) == lastPart(right);
    return false;
}

const char* const kSharedMemoryAddressKey = "dataport.shared_memory.address";

bool usesSharedMemory(const PropertyMap& properties)
{
    return coil::trimLower(lookup(properties, "dataport.interface_type")) == "shared_memory";
}

std::string connectionRefusal(const PropertyMap& properties, const std::string& own_type)
{
    std::string interface_type = coil::trimLower(lookup(properties, "dataport.interface_type"));
    if (!interface_type.empty() && interface_type != "corba_cdr" &&
        interface_type != "shared_memory")
        return "interface type \"" + interface_type +
            "\" is not supported (only corba_cdr and shared_memory)";

    std::string dataflow_type = coil::trimLower(lookup(properties, "dataport.dataflow_type"));
    if (!dataflow_type.empty() && dataflow_type != "push")
        return "dataflow type \"" + dataflow_type + "\" is not supported (only push)";

    std::string data_type = lookup(properties, "dataport.data_type");
    if (!data_type.empty() && !sameDataType(data_type, own_type))
        return "data type " + data_type + " does not match the port's " + own_type;

    ByteOrder order;
    std::string endian = lookup(properties, "dataport.serializer.cdr.endian");
    if (!chooseByteOrder(endian, order))
        return "byte order \"" + endian + "\" is neither little nor big";
    return std::string();
}

bool chooseByteOrder(const std::string& offer, ByteOrder& order)
{
    if (coil::trimLower(offer).empty()) {
        order = ByteOrder::Little;
        return true;
    }
    std::istringstream entries(offer);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        std::string word = coil::trimLower(entry);
        if (word == "little") {
            order = ByteOrder::Little;
            return true;
        }
        if (word == "big") {
            order = ByteOrder::Big;
            return true;
        }
    }
    return false;
}

} // namespace dataport
} // namespace RTC
