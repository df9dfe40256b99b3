// Ports of rtctl's own that carry records as their plain CDR bytes, for any
// data type: print decodes them, log stores them as they came, inject and
// replay send bytes made before. Served by rtctl's ORB.
#pragma once

#include "DataCodecs.h"

#include <rtm/InPortBase.h>
#include <rtm/OutPortBase.h>

#include <memory>

namespace rtctl {

struct RawRecord {
    CdrBytes bytes;
    bool littleEndian = true;
};

class RawInPort : public RTC::InPortBase {
public:
    RawInPort(const char* name, const std::string& data_type);
    // The oldest waiting record; false when none waits.
    bool take(RawRecord& record);
};

class RawOutPort : public RTC::OutPortBase {
public:
    // codec (may be null) re-encodes a record for a connection that asked for
    // the other byte order.
    RawOutPort(const char* name, const std::string& data_type, const DataCodec* codec);
    bool write(const RawRecord& record);

private:
    const DataCodec* m_codec;
};

} // namespace rtctl
