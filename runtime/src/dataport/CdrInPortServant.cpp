#include "dataport/CdrInPortServant.h"

#include <omniORB4/callDescriptor.h>
#include <omniORB4/callHandle.h>

#include <vector>

#include "coil/Log.h"

namespace RTC {
namespace dataport {

namespace {

// The record in a put's request: the CdrData's octets, read from the
// request stream as the decoder asks for them.
class RequestCdrSource : public CdrSource {
public:
    RequestCdrSource(cdrStream& request, std::size_t size, bool little_endian)
        : CdrSource(size, little_endian)
        , m_request(request)
    { }

protected:
    void fetch(unsigned char* to, std::size_t length) override
    {
        m_request.get_octet_array(to, static_cast<int>(length));
    }
    void skip(std::size_t length) override
    {
        m_request.skipInput(static_cast<CORBA::ULong>(length));
    }

private:
    cdrStream& m_request;
};

// A record in a held shared-memory slot: read like bytes in memory, its
// large parts lent where they lie.
class LentCdrSource : public MemoryCdrSource {
public:
    using MemoryCdrSource::MemoryCdrSource;

    // How many parts were lent: while any is, the slot stays held.
    std::size_t lentCount() const { return m_lent; }

protected:
    const unsigned char* lendBytes(std::size_t length) override
    {
        ++m_lent;
        return take(length);
    }

private:
    std::size_t m_lent = 0;
};

// The server side of OpenRTM::InPortCdr::put: the record is decoded while
// the arguments are unmarshalled; the reply is the port's status.
class PutUpcall : public omniCallDescriptor {
public:
    // With `settle_order` the record is read whole first and decoded in
    // either byte order; `order` then says which one it was.
    PutUpcall(RecordBuffer& buffer, ByteOrder& order, bool settle_order)
        : omniCallDescriptor(&PutUpcall::done, "put", 4, 0, kNoUserExceptions, 0, 1)
        , m_buffer(buffer)
        , m_order(order)
        , m_settleOrder(settle_order)
    { }

    void unmarshalArguments(cdrStream& in) override
    {
        CORBA::ULong length;
        length <<= in;
        if (!in.checkInputOverrun(1, length))
            throw CORBA::MARSHAL(0, CORBA::COMPLETED_NO);
        if (m_settleOrder) {
            std::vector<unsigned char> bytes(length);
            if (length > 0)
                in.get_octet_array(bytes.data(), static_cast<int>(length));
            m_status = m_buffer.receiveInEitherOrder(bytes.data(), bytes.size(), m_order);
            return;
        }
        RequestCdrSource record(in, length, m_order == ByteOrder::Little);
        m_status = m_buffer.receive(record);
    }

    void marshalReturnedValues(cdrStream& out) override { m_status >>= out; }

    OpenRTM::PortStatus status() const { return m_status; }

private:
    static void done(omniCallDescriptor*, omniServant*) { }

    static const char* const kNoUserExceptions[];
    RecordBuffer& m_buffer;
    ByteOrder& m_order;
    const bool m_settleOrder;
    OpenRTM::PortStatus m_status = OpenRTM::PORT_ERROR;
};

const char* const PutUpcall::kNoUserExceptions[] = {nullptr};

// The server side of put_shared(slot, generation, length) of
// idl/SharedMemoryPort.idl, dispatched by the InPortCdr servant itself.
class PutSharedUpcall : public omniCallDescriptor {
public:
    explicit PutSharedUpcall(CdrInPortServant& servant)
        : omniCallDescriptor(&PutSharedUpcall::done, "put_shared", 11, 0, kNoUserExceptions, 0, 1)
        , m_servant(servant)
    { }

    void unmarshalArguments(cdrStream& in) override
    {
        CORBA::ULong slot;
        CORBA::ULongLong generation, length;
        slot <<= in;
        generation <<= in;
        length <<= in;
        m_status = m_servant.putShared(SharedRecordNotice{slot, generation, length});
    }

    void marshalReturnedValues(cdrStream& out) override { m_status >>= out; }

private:
    static void done(omniCallDescriptor*, omniServant*) { }

    static const char* const kNoUserExceptions[];
    CdrInPortServant& m_servant;
    OpenRTM::PortStatus m_status = OpenRTM::PORT_ERROR;
};

const char* const PutSharedUpcall::kNoUserExceptions[] = {nullptr};

} // namespace

CdrInPortServant::CdrInPortServant(std::shared_ptr<RecordBuffer> buffer, ByteOrder order,
                                   std::shared_ptr<Counter> received, std::string port_name,
                                   std::string connector_id,
                                   std::shared_ptr<SharedMemorySegment> segment)
    : m_buffer(std::move(buffer))
    , m_order(order)
    , m_received(std::move(received))
    , m_portName(std::move(port_name))
    , m_connectorId(std::move(connector_id))
    , m_segment(std::move(segment))
{
    if (m_segment)
        m_buffer->addSegment(m_segment);
}

CdrInPortServant::~CdrInPortServant()
{
    if (m_segment)
        m_buffer->retireSegment(m_segment.get());
}

OpenRTM::PortStatus CdrInPortServant::counted(OpenRTM::PortStatus status)
{
    if (status == OpenRTM::PORT_OK)
        ++*m_received;
    return status;
}

CORBA::Boolean CdrInPortServant::_dispatch(omniCallHandle& handle)
{
    ReceivingConnection receiving(m_connectorId);
    if (m_segment && omni::strMatch(handle.operation_name(), "put_shared")) {
        PutSharedUpcall call(*this);
        handle.upcall(this, call);
        return true;
    }
    if (!omni::strMatch(handle.operation_name(), "put"))
        return POA_OpenRTM::InPortCdr::_dispatch(handle);
    if (m_orderSettled.load()) {
        ByteOrder order = m_order;
        PutUpcall call(*m_buffer, order, false);
        handle.upcall(this, call);
        counted(call.status());
        return true;
    }
    std::lock_guard<std::mutex> lock(m_settleMutex);
    ByteOrder order = m_order;
    PutUpcall call(*m_buffer, order, !m_orderSettled.load());
    handle.upcall(this, call);
    settle(call.status(), order);
    counted(call.status());
    return true;
}

OpenRTM::PortStatus CdrInPortServant::put(const OpenRTM::CdrData& data)
{
    ReceivingConnection receiving(m_connectorId);
    if (m_orderSettled.load())
        return counted(m_buffer->receive(data.get_buffer(), data.length(), m_order));
    std::lock_guard<std::mutex> lock(m_settleMutex);
    ByteOrder order = m_order;
    OpenRTM::PortStatus status = m_orderSettled.load()
        ? m_buffer->receive(data.get_buffer(), data.length(), order)
        : m_buffer->receiveInEitherOrder(data.get_buffer(), data.length(), order);
    settle(status, order);
    return counted(status);
}

OpenRTM::PortStatus CdrInPortServant::putShared(const SharedRecordNotice& notice)
{
    ReceivingConnection receiving(m_connectorId);
    const unsigned char* data = nullptr;
    if (!m_segment || !m_segment->hold(notice, &data))
        return OpenRTM::PORT_ERROR;
    // Our own writers send in the negotiated order. The record's large parts
    // stay in the slot; the port gives it back with their storage.
    LentCdrSource in(data, static_cast<std::size_t>(notice.length), m_order == ByteOrder::Little);
    const OpenRTM::PortStatus status = m_buffer->receive(in);
    if (in.lentCount() == 0)
        m_segment->release(notice.slot);
    return counted(status);
}

void CdrInPortServant::settle(OpenRTM::PortStatus status, ByteOrder order)
{
    if (m_orderSettled.load() || status == OpenRTM::PORT_ERROR)
        return;
    if (order != m_order) {
        auto name = [](ByteOrder o) { return o == ByteOrder::Little ? "little" : "big"; };
        log::warn("InPort " + m_portName + ": the writer of connection " + m_connectorId +
                  " sends " + name(order) + "-endian records although " + name(m_order) +
                  " was negotiated; reading them as they come");
        m_order = order;
    }
    m_orderSettled = true;
}

} // namespace dataport
} // namespace RTC
