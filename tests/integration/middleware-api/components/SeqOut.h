// -*- C++ -*-
// SeqOut: writes one record of each basic type, and of its sequence
// form, every cycle: values counted up from the cycle number.
#ifndef SEQOUT_H
#define SEQOUT_H

#include <rtm/idl/BasicDataTypeSkel.h>
#include <rtm/Manager.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/CorbaPort.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>

using namespace RTC;

class SeqOut : public RTC::DataFlowComponentBase {
public:
    SeqOut(RTC::Manager* manager);
    ~SeqOut();

    virtual RTC::ReturnCode_t onInitialize();
    virtual RTC::ReturnCode_t onExecute(RTC::UniqueId ec_id);

protected:
    RTC::TimedShort m_short;
    OutPort<RTC::TimedShort> m_shortOut;
    RTC::TimedShortSeq m_shortSeq;
    OutPort<RTC::TimedShortSeq> m_shortSeqOut;
    RTC::TimedLong m_long;
    OutPort<RTC::TimedLong> m_longOut;
    RTC::TimedLongSeq m_longSeq;
    OutPort<RTC::TimedLongSeq> m_longSeqOut;
    RTC::TimedUShort m_ushort;
    OutPort<RTC::TimedUShort> m_ushortOut;
    RTC::TimedUShortSeq m_ushortSeq;
    OutPort<RTC::TimedUShortSeq> m_ushortSeqOut;
    RTC::TimedULong m_ulong;
    OutPort<RTC::TimedULong> m_ulongOut;
    RTC::TimedULongSeq m_ulongSeq;
    OutPort<RTC::TimedULongSeq> m_ulongSeqOut;
    RTC::TimedFloat m_float;
    OutPort<RTC::TimedFloat> m_floatOut;
    RTC::TimedFloatSeq m_floatSeq;
    OutPort<RTC::TimedFloatSeq> m_floatSeqOut;
    RTC::TimedDouble m_double;
    OutPort<RTC::TimedDouble> m_doubleOut;
    RTC::TimedDoubleSeq m_doubleSeq;
    OutPort<RTC::TimedDoubleSeq> m_doubleSeqOut;
    RTC::TimedChar m_char;
    OutPort<RTC::TimedChar> m_charOut;
    RTC::TimedCharSeq m_charSeq;
    OutPort<RTC::TimedCharSeq> m_charSeqOut;
    RTC::TimedWChar m_wchar;
    OutPort<RTC::TimedWChar> m_wcharOut;
    RTC::TimedWCharSeq m_wcharSeq;
    OutPort<RTC::TimedWCharSeq> m_wcharSeqOut;
    RTC::TimedBoolean m_boolean;
    OutPort<RTC::TimedBoolean> m_booleanOut;
    RTC::TimedBooleanSeq m_booleanSeq;
    OutPort<RTC::TimedBooleanSeq> m_booleanSeqOut;
    RTC::TimedOctet m_octet;
    OutPort<RTC::TimedOctet> m_octetOut;
    RTC::TimedOctetSeq m_octetSeq;
    OutPort<RTC::TimedOctetSeq> m_octetSeqOut;
    RTC::TimedString m_string;
    OutPort<RTC::TimedString> m_stringOut;
    RTC::TimedStringSeq m_stringSeq;
    OutPort<RTC::TimedStringSeq> m_stringSeqOut;
    RTC::TimedWString m_wstring;
    OutPort<RTC::TimedWString> m_wstringOut;
    RTC::TimedWStringSeq m_wstringSeq;
    OutPort<RTC::TimedWStringSeq> m_wstringSeqOut;
    CORBA::Long m_count;
};

extern "C" {
DLL_EXPORT void SeqOutInit(RTC::Manager* manager);
};

#endif // SEQOUT_H
