// RTC::InPort<T>: a data InPort for any IDL struct type T, bound to the
// component's record variable.
#ifndef RTM_INPORT_H
#define RTM_INPORT_H

#include <rtm/InPortBase.h>
#include <rtm/DataPortRecord.h>

namespace RTC {

template <class DataType>
class InPort : public InPortBase {
public:
    InPort(const char* name, DataType& value)
        : InPortBase(name, dataTypeName<DataType>().c_str(), &InPort::makeRecord)
        , m_value(value)
    { }

    // Moves the oldest waiting record into the bound variable. With nothing
    // waiting the bound variable keeps its contents and the result is false.
    bool read()
    {
        std::unique_ptr<InPortRecord> record = takeOldest();
        if (!record) {
            if (listening())
                notifyEmpty();
            return false;
        }
        takeRecordContents(static_cast<Record&>(*record).value, m_value);
        recycle(std::move(record));
        if (listening())
            notifyRead(&m_value, &InPort::marshalValue);
        return true;
    }

private:
    struct Record : InPortRecord {
        DataType value;
        void decode(CdrSource& in) override { decodeRecord(value, in); }
        std::size_t storageBytes() const override { return recordStorageBytes(value); }
        void forEachLent(const std::function<void(const void*)>& visit) const override
        {
            forEachLentStorage(value, visit);
        }
        void forgetLent() override { forgetLentStorage(value); }
        void marshalTo(cdrStream& out) const override { value >>= out; }
    };

    static void marshalValue(const void* value, cdrStream& out)
    {
        *static_cast<const DataType*>(value) >>= out;
    }

    static std::unique_ptr<InPortRecord> makeRecord()
    {
        return std::unique_ptr<InPortRecord>(new Record);
    }

    DataType& m_value;
};

} // namespace RTC

#endif // RTM_INPORT_H
