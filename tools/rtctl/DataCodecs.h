// The data types rtctl reads and writes on data ports, each with its
// TypeCode and its plain CDR from and to an any. Each type of the runtime's
// data type IDLs is one line in the table in DataCodecs.cpp; everything above
// it (print, inject --value/--json, log, replay) works from the TypeCode.
#pragma once

#include <omniORB4/CORBA.h>

#include <string>
#include <vector>

namespace rtctl {

using CdrBytes = std::vector<unsigned char>;

struct DataCodec {
    const char* repoId; // "IDL:RTC/TimedLong:1.0"
    CORBA::TypeCode_ptr (*typeCode)();
    // A record's plain CDR (from offset 0) as an any; throws CORBA::MARSHAL
    // when the bytes are not one.
    void (*decode)(const unsigned char* data, std::size_t size, bool little_endian,
                   CORBA::Any& out);
    // The record in an any of this type as plain CDR in the given byte order.
    void (*encode)(const CORBA::Any& record, bool little_endian, CdrBytes& out);
};

// The codec of a port's dataport.data_type ("IDL:RTC/TimedLong:1.0", or
// the short forms other middleware versions use); null when rtctl has none.
const DataCodec* codecFor(const std::string& data_type);
// What rtctl knows, in a few words, for messages.
std::string knownDataTypes();

} // namespace rtctl
