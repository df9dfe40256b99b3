// RTC::OutPort<T>: a data OutPort for any IDL struct type T, bound to the
// component's record variable.
#ifndef RTM_OUTPORT_H
#define RTM_OUTPORT_H

#include <rtm/DataPortRecord.h>
#include <rtm/OutPortBase.h>
#include <coil/Time.h>

namespace RTC {

template <class DataType>
class OutPort : public OutPortBase {
public:
    OutPort(const char* name, DataType& value)
        : OutPortBase(name, dataTypeName<DataType>().c_str())
        , m_value(value)
    { }

    // Sends the bound record to every connected InPort.
    bool write() { return deliver(&m_value, &OutPort::marshal); }

    // Sends `value` instead of the bound record.
    bool write(const DataType& value) { return deliver(&value, &OutPort::marshal); }

private:
    static void marshal(const void* record, MarshalledRecord& out)
    {
        marshalRecord(*static_cast<const DataType*>(record), out);
    }

    DataType& m_value;
};

// Stamps a record with the time of day (its "tm" member).
template <class DataType>
void setTimestamp(DataType& data)
{
    coil::TimeValue now = coil::gettimeofday();
    data.tm.sec = static_cast<CORBA::ULong>(now.sec());
    data.tm.nsec = static_cast<CORBA::ULong>(now.usec() * 1000);
}

} // namespace RTC

#endif // RTM_OUTPORT_H
