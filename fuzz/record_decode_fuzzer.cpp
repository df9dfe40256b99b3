// A data-port record as it arrives on an InPort: the bytes of one put(),
// decoded as RTC::CameraImage or RTC::MultiCameraImages in either byte order.
//
// Input: one byte (bit 0: MultiCameraImages, bit 1: little endian), then the
// payload. The port must take exactly the payloads that the IDL stubs' own
// unmarshalling takes, and read back the same values; a refused payload
// leaves nothing waiting. Run with -malloc_limit_mb so that a declared length
// larger than the payload, if it were believed, shows as a crash.
#include <rtm/InPort.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzCheck.h"

using skyplan::fuzz::require;

namespace {

bool sameImage(const RTC::CameraImage& a, const RTC::CameraImage& b)
{
    return a.tm.sec == b.tm.sec && a.tm.nsec == b.tm.nsec && a.width == b.width &&
        a.height == b.height && a.bpp == b.bpp && std::strcmp(a.format, b.format) == 0 &&
        std::memcmp(&a.fDiv, &b.fDiv, sizeof a.fDiv) == 0 && // bit for bit: NaN is a value here
        a.pixels.length() == b.pixels.length() &&
        (a.pixels.length() == 0 ||
         std::memcmp(a.pixels.get_buffer(), b.pixels.get_buffer(), a.pixels.length()) == 0);
}

bool sameRecord(const RTC::CameraImage& a, const RTC::CameraImage& b)
{
    return sameImage(a, b);
}

bool sameRecord(const RTC::MultiCameraImages& a, const RTC::MultiCameraImages& b)
{
    if (a.tm.sec != b.tm.sec || a.tm.nsec != b.tm.nsec || a.images.length() != b.images.length())
        return false;
    for (CORBA::ULong i = 0; i < a.images.length(); ++i)
        if (!sameImage(a.images[i], b.images[i]))
            return false;
    return true;
}

// Every octet of a decoded record came from the payload.
std::size_t pixelBytes(const RTC::CameraImage& image)
{
    return image.pixels.length();
}

std::size_t pixelBytes(const RTC::MultiCameraImages& record)
{
    std::size_t total = 0;
    for (CORBA::ULong i = 0; i < record.images.length(); ++i)
        total += record.images[i].pixels.length();
    return total;
}

// The stubs' unmarshalling of the same bytes, the definition the port's
// decoder must agree with.
template <class Record>
bool stubDecode(const unsigned char* payload, std::size_t size, bool little_endian, Record& value)
{
    try {
        cdrMemoryStream in(const_cast<unsigned char*>(payload), static_cast<CORBA::ULong>(size));
        in.setByteSwapFlag(little_endian);
        value <<= in;
        return true;
    } catch (const CORBA::SystemException&) {
        return false;
    }
}

template <class Record>
void checkPayload(const unsigned char* payload, std::size_t size, bool little_endian)
{
    // One port per type for the whole run; it is never deleted, so no ORB is
    // needed to release it.
    static Record* bound = new Record;
    static RTC::InPort<Record>* port = new RTC::InPort<Record>("fuzz", *bound);

    Record expected;
    const bool stubTakes = stubDecode(payload, size, little_endian, expected);

    const OpenRTM::PortStatus status = port->putCdr(payload, size, little_endian);
    require(status == OpenRTM::PORT_OK || status == OpenRTM::PORT_ERROR,
            "a put is answered PORT_OK or PORT_ERROR");
    require((status == OpenRTM::PORT_OK) == stubTakes,
            "the port takes exactly the payloads the stubs decode");
    if (status != OpenRTM::PORT_OK) {
        require(!port->isNew(), "a refused payload leaves nothing waiting");
        return;
    }
    require(port->isNew() && port->read(), "a taken payload can be read");
    require(!port->isNew(), "one payload gives one record");
    require(pixelBytes(*bound) <= size, "no more pixel bytes than the payload holds");
    require(sameRecord(*bound, expected), "the port reads the values the stubs decode");
}

} // namespace

// Strings in CDR go through the ORB's code set converters, and ports carry
// Anys in their profiles: a process that receives records has an ORB, so
// this one has one too (it never serves anything).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refusals are the point here: the ORB's own report of each is muted.
    const char* options[] = {"fuzz", "-ORBtraceLevel", "0"};
    int argc = 3;
    static CORBA::ORB_var orb = CORBA::ORB_init(argc, const_cast<char**>(options));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool multi = data[0] & 1;
    const bool little_endian = data[0] & 2;
    // A buffer of exactly the payload's length, aligned as a request body is,
    // so a read past its end is caught.
    const std::size_t length = size - 1;
    std::unique_ptr<unsigned char[]> payload(new unsigned char[length]);
    if (length > 0)
        std::memcpy(payload.get(), data + 1, length);
    if (multi)
        checkPayload<RTC::MultiCameraImages>(payload.get(), length, little_endian);
    else
        checkPayload<RTC::CameraImage>(payload.get(), length, little_endian);
    return 0;
}
