#include "RawPorts.h"

#include <rtm/DataPortRecord.h>

namespace rtctl {

namespace {

struct RawInRecord : RTC::InPortRecord {
    RawRecord record;
    void decode(RTC::CdrSource& in) override
    {
        record.littleEndian = in.littleEndian();
        record.bytes.resize(in.remaining());
        if (!record.bytes.empty())
            in.read(record.bytes.data(), record.bytes.size());
    }
    std::size_t storageBytes() const override { return record.bytes.capacity(); }
};

std::unique_ptr<RTC::InPortRecord> makeRawRecord()
{
    return std::unique_ptr<RTC::InPortRecord>(new RawInRecord);
}

struct Outgoing {
    const RawRecord* record;
    const DataCodec* codec;
};

void marshalRaw(const void* pointer, RTC::MarshalledRecord& out)
{
    const auto* outgoing = static_cast<const Outgoing*>(pointer);
    const RawRecord& record = *outgoing->record;
    if (record.littleEndian == out.littleEndian() || outgoing->codec == nullptr) {
        out.putOctets(record.bytes.data(), record.bytes.size());
    } else {
        CORBA::Any any;
        outgoing->codec->decode(record.bytes.data(), record.bytes.size(), record.littleEndian, any);
        CdrBytes swapped;
        outgoing->codec->encode(any, out.littleEndian(), swapped);
        out.stream().put_octet_array(swapped.data(), static_cast<int>(swapped.size()));
    }
    out.finish();
}

} // namespace

RawInPort::RawInPort(const char* name, const std::string& data_type)
    : RTC::InPortBase(name, data_type.c_str(), &makeRawRecord)
{ }

bool RawInPort::take(RawRecord& record)
{
    std::unique_ptr<RTC::InPortRecord> taken = takeOldest();
    if (!taken)
        return false;
    std::swap(static_cast<RawInRecord&>(*taken).record.bytes, record.bytes);
    record.littleEndian = static_cast<RawInRecord&>(*taken).record.littleEndian;
    recycle(std::move(taken));
    return true;
}

RawOutPort::RawOutPort(const char* name, const std::string& data_type, const DataCodec* codec)
    : RTC::OutPortBase(name, data_type.c_str())
    , m_codec(codec)
{ }

bool RawOutPort::write(const RawRecord& record)
{
    Outgoing outgoing{&record, m_codec};
    return deliver(&outgoing, &marshalRaw);
}

} // namespace rtctl
