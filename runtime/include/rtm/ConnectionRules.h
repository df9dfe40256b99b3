// The connection rules of the CDR push data ports, on plain key/value maps so
// they can be checked without an ORB.
#ifndef RTM_DATAPORT_CONNECTORPOLICY_H
#define RTM_DATAPORT_CONNECTORPOLICY_H

#include <map>
#include <string>

namespace RTC {
namespace dataport {

using PropertyMap = std::map<std::string, std::string>;

enum class ByteOrder { Little, Big };

// Type names compare without the "IDL:" prefix and the ":1.0" version, so
// "RTC/CameraImage" and "IDL:RTC/CameraImage:1.0" name the same type; a
// name without its module ("CameraImage") matches a qualified one's last part.
std::string normalizeDataType(const std::string& type_name);
bool sameDataType(const std::string& a, const std::string& b);

// Empty when a port carrying `own_type` can take part in the connection the
// properties describe; otherwise the reason it cannot, as one sentence.
std::string connectionRefusal(const PropertyMap& properties, const std::string& own_type);

// True when the connection asks for the shared_memory interface: the record
// goes through a segment both processes map, only a notice through the ORB.
bool usesSharedMemory(const PropertyMap& properties);

// The connector-profile key under which the InPort names its segment.
extern const char* const kSharedMemoryAddressKey;

// The byte order a "little,big"-style offer selects: its first known entry.
// An empty offer selects little endian; an offer without a known entry fails.
bool chooseByteOrder(const std::string& offer, ByteOrder& order);

} // namespace dataport
} // namespace RTC

#endif // RTM_DATAPORT_CONNECTORPOLICY_H
