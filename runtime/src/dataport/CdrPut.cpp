#include "dataport/CdrPut.h"

#include <omniORB4/callDescriptor.h>

#include "dataport/CdrInPortServant.h"

namespace RTC {
namespace dataport {

namespace {

// OpenRTM::InPortCdr::put as its stub makes it, except that the CdrData's
// octets come from a marshalled record or a byte copy of one.
class PutCall : public omniCallDescriptor {
public:
    PutCall(const MarshalledRecord* record, const RecordBytes* bytes)
        : omniCallDescriptor(&PutCall::putLocally, "put", 4, 0, kNoUserExceptions, 0, 0)
        , m_record(record)
        , m_bytes(bytes)
    { }

    void marshalArguments(cdrStream& out) override
    {
        CORBA::ULong length = static_cast<CORBA::ULong>(size());
        length >>= out;
        if (m_record)
            m_record->writeTo(out);
        else if (!m_bytes->empty())
            out.put_octet_array(m_bytes->data(), static_cast<int>(m_bytes->size()));
    }

    void unmarshalReturnedValues(cdrStream& in) override { m_status <<= in; }

    OpenRTM::PortStatus status() const { return m_status; }

private:
    std::size_t size() const { return m_record ? m_record->size() : m_bytes->size(); }

    // The InPort lives in this process: it gets the record as one CdrData.
    static void putLocally(omniCallDescriptor* descriptor, omniServant* servant)
    {
        PutCall& call = *static_cast<PutCall*>(descriptor);
        CORBA::ULong length = static_cast<CORBA::ULong>(call.size());
        OpenRTM::CdrData data(length);
        data.length(length);
        if (call.m_record)
            call.m_record->copyTo(data.get_buffer());
        else if (length > 0)
            std::copy(call.m_bytes->begin(), call.m_bytes->end(), data.get_buffer());
        auto* inport = static_cast<OpenRTM::_impl_InPortCdr*>(
            servant->_ptrToInterface(OpenRTM::InPortCdr::_PD_repoId));
        call.m_status = inport->put(data);
    }

    static const char* const kNoUserExceptions[];
    const MarshalledRecord* m_record;
    const RecordBytes* m_bytes;
    OpenRTM::PortStatus m_status = OpenRTM::PORT_ERROR;
};

const char* const PutCall::kNoUserExceptions[] = {nullptr};

// put_shared(slot, generation, length) of idl/SharedMemoryPort.idl, an
// operation of our InPortCdr objects beside the standard put; only
// shared_memory connections call it. Invoked on the InPortCdr reference
// itself (the operation belongs to that object), hence a descriptor of our
// own rather than the generated stub of another interface.
class PutSharedCall : public omniCallDescriptor {
public:
    explicit PutSharedCall(const SharedRecordNotice& notice)
        : omniCallDescriptor(&PutSharedCall::putLocally, "put_shared", 11, 0, kNoUserExceptions, 0,
                             0)
        , m_notice(notice)
    { }

    void marshalArguments(cdrStream& out) override
    {
        CORBA::ULong slot = m_notice.slot;
        CORBA::ULongLong generation = m_notice.generation, length = m_notice.length;
        slot >>= out;
        generation >>= out;
        length >>= out;
    }

    void unmarshalReturnedValues(cdrStream& in) override { m_status <<= in; }

    OpenRTM::PortStatus status() const { return m_status; }

private:
    static void putLocally(omniCallDescriptor* descriptor, omniServant* servant)
    {
        PutSharedCall& call = *static_cast<PutSharedCall*>(descriptor);
        auto* inport = dynamic_cast<CdrInPortServant*>(static_cast<OpenRTM::_impl_InPortCdr*>(
            servant->_ptrToInterface(OpenRTM::InPortCdr::_PD_repoId)));
        if (!inport)
            throw CORBA::BAD_OPERATION(0, CORBA::COMPLETED_NO);
        call.m_status = inport->putShared(call.m_notice);
    }

    static const char* const kNoUserExceptions[];
    const SharedRecordNotice m_notice;
    OpenRTM::PortStatus m_status = OpenRTM::PORT_ERROR;
};

const char* const PutSharedCall::kNoUserExceptions[] = {nullptr};

const char* statusName(OpenRTM::PortStatus status)
{
    switch (status) {
    case OpenRTM::PORT_OK:
        return "PORT_OK";
    case OpenRTM::PORT_ERROR:
        return "PORT_ERROR";
    case OpenRTM::BUFFER_FULL:
        return "BUFFER_FULL";
    case OpenRTM::BUFFER_EMPTY:
        return "BUFFER_EMPTY";
    case OpenRTM::BUFFER_TIMEOUT:
        return "BUFFER_TIMEOUT";
    default:
        return "UNKNOWN_ERROR";
    }
}

// One call to the InPortCdr object, its answer or failure as a PutResult.
template <class Call>
PutResult invokeCall(OpenRTM::InPortCdr_ptr inport, Call& call)
{
    PutResult result;
    try {
        inport->_invoke(call);
        result.outcome =
            call.status() == OpenRTM::PORT_OK ? PutOutcome::Taken : PutOutcome::NotTaken;
        result.detail = statusName(call.status());
    } catch (const CORBA::Exception& e) {
        result.outcome = failureOutcome(e);
        result.detail = e._name();
    }
    return result;
}

PutResult invoke(OpenRTM::InPortCdr_ptr inport, const MarshalledRecord* record,
                 const RecordBytes* bytes)
{
    PutResult result;
    std::size_t size = record ? record->size() : bytes->size();
    if (size > 0xffffffffu) {
        result.outcome = PutOutcome::RecordRefused;
        result.detail = "larger than a CdrData can hold";
        return result;
    }
    PutCall call(record, bytes);
    return invokeCall(inport, call);
}

} // namespace

PutOutcome failureOutcome(const CORBA::Exception& e)
{
    if (dynamic_cast<const CORBA::OBJECT_NOT_EXIST*>(&e))
        return PutOutcome::Gone;
    // The record itself could not be sent (too large for the message limit,
    // or not representable): the reader is still there.
    if (dynamic_cast<const CORBA::MARSHAL*>(&e) || dynamic_cast<const CORBA::IMP_LIMIT*>(&e) ||
        dynamic_cast<const CORBA::BAD_PARAM*>(&e) || dynamic_cast<const CORBA::NO_MEMORY*>(&e))
        return PutOutcome::RecordRefused;
    // TIMEOUT, TRANSIENT, COMM_FAILURE and anything else: the reader may come
    // back; only the give-up time ends the connection.
    return PutOutcome::Stalled;
}

PutResult putShared(OpenRTM::InPortCdr_ptr inport, const SharedRecordNotice& notice)
{
    PutSharedCall call(notice);
    return invokeCall(inport, call);
}

PutResult putRecord(OpenRTM::InPortCdr_ptr inport, const MarshalledRecord& record)
{
    return invoke(inport, &record, nullptr);
}

PutResult putRecord(OpenRTM::InPortCdr_ptr inport, const RecordBytes& record)
{
    return invoke(inport, nullptr, &record);
}

} // namespace dataport
} // namespace RTC
