// Records of data ports as print, inject, log and replay handle them: the
// port's data type looked up among those rtctl knows, and a record's CDR
// turned into fields to print, or typed fields into CDR to send.
#pragma once

#include "DataCodecs.h"
#include "DynValue.h"
#include "PortConnection.h"
#include "RawPorts.h"

#include <chrono>
#include <cstdint>

namespace rtctl {

struct TypedPort {
    PortInfo info;
    const DataCodec* codec = nullptr;
    TypePtr spec;
};

// The data port at label, of the given kind ("DataOutPort", "DataInPort"),
// with its type's codec; throws Error when the port is of another kind or
// its type is not one rtctl knows.
TypedPort typedPort(Client& client, const std::string& label, const char* port_type);

// A record's fields as JSON; throws Error when the bytes do not decode.
Json recordFields(DynamicAny::DynAnyFactory_ptr factory, const TypedPort& port,
                  const RawRecord& record);
// One line: the stamp ("sec.nsec", when the type has tm) then name=value for
// each other field; long octet sequences (pixels) are given by their length.
std::string recordLine(const TypeSpec& spec, const Json& fields);
// The record as one line of JSON, long octet sequences by their length.
std::string recordJsonLine(const TypeSpec& spec, const Json& fields);

// A record typed by the operator: --json RECORD (every field but a missing
// tm) or --value V (the one field besides tm). Throws UsageError saying what
// does not fit.
Json typedRecord(const TypeSpec& spec, const std::string* json, const std::string* value);
// The checked record as CDR in the given byte order.
RawRecord encodeRecord(CORBA::ORB_ptr orb, DynamicAny::DynAnyFactory_ptr factory,
                       const TypedPort& port, const Json& fields, bool little_endian = true);

// Wall-clock nanoseconds since the epoch.
std::uint64_t wallClockNs();

// Set by SIGINT and SIGTERM while a verb that runs until stopped waits.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    static bool raised();
};

} // namespace rtctl
