#include "DataCodecs.h"

#include <rtm/ConnectionRules.h>
#include <rtm/idl/BasicDataTypeSkel.h>
#include <rtm/idl/InterfaceDataTypesSkel.h>

namespace rtctl {

namespace {

template <class T>
void decodeAs(const unsigned char* data, std::size_t size, bool little_endian, CORBA::Any& out)
{
    // A read-only stream over the bytes: it does not write through the pointer.
    cdrMemoryStream stream(const_cast<unsigned char*>(data), static_cast<CORBA::ULong>(size));
    stream.setByteSwapFlag(little_endian);
    T value;
    value <<= stream;
    if (stream.checkInputOverrun(1, 1))
        throw CORBA::MARSHAL(); // bytes left over: not a record of this type
    out <<= value;
}

template <class T>
void encodeAs(const CORBA::Any& record, bool little_endian, CdrBytes& out)
{
    const T* value = nullptr;
    if (!(record >>= value))
        throw CORBA::BAD_PARAM();
    cdrMemoryStream stream;
    stream.setByteSwapFlag(little_endian);
    *value >>= stream;
    const auto* begin = static_cast<const unsigned char*>(stream.bufPtr());
    out.assign(begin, begin + stream.bufSize());
}

template <class T>
CORBA::TypeCode_ptr typeCodeOf()
{
    CORBA::Any any;
    any <<= T();
    return any.type();
}

template <class T>
DataCodec codec(const char* repo_id)
{
    return {repo_id, &typeCodeOf<T>, &decodeAs<T>, &encodeAs<T>};
}

// The data types of the runtime, as its IDL defines them.
const std::vector<DataCodec>& codecs()
{
    static const std::vector<DataCodec> table = {
        codec<RTC::TimedLong>("IDL:RTC/TimedLong:1.0"),
        codec<RTC::CameraImage>("IDL:RTC/CameraImage:1.0"),
        codec<RTC::MultiCameraImages>("IDL:RTC/MultiCameraImages:1.0"),
    };
    return table;
}

} // namespace

const DataCodec* codecFor(const std::string& data_type)
{
    for (const DataCodec& c : codecs())
        if (RTC::dataport::sameDataType(data_type, c.repoId))
            return &c;
    return nullptr;
}

std::string knownDataTypes()
{
    std::string names;
    for (const DataCodec& c : codecs()) {
        std::string id = c.repoId;
        id = id.substr(4, id.rfind(':') - 4);
        std::size_t slash = id.find('/');
        if (slash != std::string::npos)
            id.replace(slash, 1, "::");
        names += (names.empty() ? "" : ", ") + id;
    }
    return names;
}

} // namespace rtctl
