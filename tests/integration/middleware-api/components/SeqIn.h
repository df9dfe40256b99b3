// -*- C++ -*-
// SeqIn: prints each record of the basic types, and of their
// sequence forms, that arrives.
#ifndef SEQIN_H
#define SEQIN_H

#include <rtm/idl/BasicDataTypeSkel.h>
#include <rtm/Manager.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/CorbaPort.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>

using namespace RTC;

class SeqIn : public RTC::DataFlowComponentBase {
public:
    SeqIn(RTC::Manager* manager);
    ~SeqIn();

    virtual RTC::ReturnCode_t onInitialize();
    virtual RTC::ReturnCode_t onExecute(RTC::UniqueId ec_id);

protected:
    RTC::TimedShort m_short;
    InPort<RTC::TimedShort> m_shortIn;
    RTC::TimedShortSeq m_shortSeq;
    InPort<RTC::TimedShortSeq> m_shortSeqIn;
    RTC::TimedLong m_long;
    InPort<RTC::TimedLong> m_longIn;
    RTC::TimedLongSeq m_longSeq;
    InPort<RTC::TimedLongSeq> m_longSeqIn;
    RTC::TimedUShort m_ushort;
    InPort<RTC::TimedUShort> m_ushortIn;
    RTC::TimedUShortSeq m_ushortSeq;
    InPort<RTC::TimedUShortSeq> m_ushortSeqIn;
    RTC::TimedULong m_ulong;
    InPort<RTC::TimedULong> m_ulongIn;
    RTC::TimedULongSeq m_ulongSeq;
    InPort<RTC::TimedULongSeq> m_ulongSeqIn;
    RTC::TimedFloat m_float;
    InPort<RTC::TimedFloat> m_floatIn;
    RTC::TimedFloatSeq m_floatSeq;
    InPort<RTC::TimedFloatSeq> m_floatSeqIn;
    RTC::TimedDouble m_double;
    InPort<RTC::TimedDouble> m_doubleIn;
    RTC::TimedDoubleSeq m_doubleSeq;
    InPort<RTC::TimedDoubleSeq> m_doubleSeqIn;
    RTC::TimedChar m_char;
    InPort<RTC::TimedChar> m_charIn;
    RTC::TimedCharSeq m_charSeq;
    InPort<RTC::TimedCharSeq> m_charSeqIn;
    RTC::TimedWChar m_wchar;
    InPort<RTC::TimedWChar> m_wcharIn;
    RTC::TimedWCharSeq m_wcharSeq;
    InPort<RTC::TimedWCharSeq> m_wcharSeqIn;
    RTC::TimedBoolean m_boolean;
    InPort<RTC::TimedBoolean> m_booleanIn;
    RTC::TimedBooleanSeq m_booleanSeq;
    InPort<RTC::TimedBooleanSeq> m_booleanSeqIn;
    RTC::TimedOctet m_octet;
    InPort<RTC::TimedOctet> m_octetIn;
    RTC::TimedOctetSeq m_octetSeq;
    InPort<RTC::TimedOctetSeq> m_octetSeqIn;
    RTC::TimedString m_string;
    InPort<RTC::TimedString> m_stringIn;
    RTC::TimedStringSeq m_stringSeq;
    InPort<RTC::TimedStringSeq> m_stringSeqIn;
    RTC::TimedWString m_wstring;
    InPort<RTC::TimedWString> m_wstringIn;
    RTC::TimedWStringSeq m_wstringSeq;
    InPort<RTC::TimedWStringSeq> m_wstringSeqIn;
};

extern "C" {
DLL_EXPORT void SeqInInit(RTC::Manager* manager);
};

#endif // SEQIN_H
