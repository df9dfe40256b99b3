// -*- C++ -*-
#include "SeqOut.h"

static const char* seqout_spec[] = {"implementation_id",
                                    "SeqOut",
                                    "type_name",
                                    "SeqOut",
                                    "description",
                                    "Writes every basic type",
                                    "version",
                                    "1.0",
                                    "vendor",
                                    "Skyplan stand-ins",
                                    "category",
                                    "example",
                                    "activity_type",
                                    "DataFlowComponent",
                                    "max_instance",
                                    "10",
                                    "language",
                                    "C++",
                                    "lang_type",
                                    "compile",
                                    "exec_cxt.periodic.rate",
                                    "10.0",
                                    ""};

SeqOut::SeqOut(RTC::Manager* manager)
    : RTC::DataFlowComponentBase(manager)
    , m_shortOut("Short", m_short)
    , m_shortSeqOut("ShortSeq", m_shortSeq)
    , m_longOut("Long", m_long)
    , m_longSeqOut("LongSeq", m_longSeq)
    , m_ushortOut("UShort", m_ushort)
    , m_ushortSeqOut("UShortSeq", m_ushortSeq)
    , m_ulongOut("ULong", m_ulong)
    , m_ulongSeqOut("ULongSeq", m_ulongSeq)
    , m_floatOut("Float", m_float)
    , m_floatSeqOut("FloatSeq", m_floatSeq)
    , m_doubleOut("Double", m_double)
    , m_doubleSeqOut("DoubleSeq", m_doubleSeq)
    , m_charOut("Char", m_char)
    , m_charSeqOut("CharSeq", m_charSeq)
    , m_wcharOut("WChar", m_wchar)
    , m_wcharSeqOut("WCharSeq", m_wcharSeq)
    , m_booleanOut("Boolean", m_boolean)
    , m_booleanSeqOut("BooleanSeq", m_booleanSeq)
    , m_octetOut("Octet", m_octet)
    , m_octetSeqOut("OctetSeq", m_octetSeq)
    , m_stringOut("String", m_string)
    , m_stringSeqOut("StringSeq", m_stringSeq)
    , m_wstringOut("WString", m_wstring)
    , m_wstringSeqOut("WStringSeq", m_wstringSeq)
    , m_count(0)
{ }

SeqOut::~SeqOut() { }

RTC::ReturnCode_t SeqOut::onInitialize()
{
    addOutPort("Short", m_shortOut);
    addOutPort("ShortSeq", m_shortSeqOut);
    addOutPort("Long", m_longOut);
    addOutPort("LongSeq", m_longSeqOut);
    addOutPort("UShort", m_ushortOut);
    addOutPort("UShortSeq", m_ushortSeqOut);
    addOutPort("ULong", m_ulongOut);
    addOutPort("ULongSeq", m_ulongSeqOut);
    addOutPort("Float", m_floatOut);
    addOutPort("FloatSeq", m_floatSeqOut);
    addOutPort("Double", m_doubleOut);
    addOutPort("DoubleSeq", m_doubleSeqOut);
    addOutPort("Char", m_charOut);
    addOutPort("CharSeq", m_charSeqOut);
    addOutPort("WChar", m_wcharOut);
    addOutPort("WCharSeq", m_wcharSeqOut);
    addOutPort("Boolean", m_booleanOut);
    addOutPort("BooleanSeq", m_booleanSeqOut);
    addOutPort("Octet", m_octetOut);
    addOutPort("OctetSeq", m_octetSeqOut);
    addOutPort("String", m_stringOut);
    addOutPort("StringSeq", m_stringSeqOut);
    addOutPort("WString", m_wstringOut);
    addOutPort("WStringSeq", m_wstringSeqOut);
    return RTC::RTC_OK;
}

RTC::ReturnCode_t SeqOut::onExecute(RTC::UniqueId ec_id)
{
    ++m_count;
    m_short.data = static_cast<CORBA::Short>(-m_count);
    m_shortSeq.data.length(3);
    for (CORBA::ULong i(0); i < 3; ++i) {
        m_shortSeq.data[i] = static_cast<CORBA::Short>(-(m_count + i));
    }
    m_long.data = static_cast<CORBA::Long>(m_count);
    m_longSeq.data.length(3);
    for (CORBA::ULong i(0); i < 3; ++i) {
        m_longSeq.data[i] = static_cast<CORBA::Long>(m_count + i);
    }
    m_ushort.data = static_cast<CORBA::UShort>(m_count);
    m_ushortSeq.data.length(3);
    for (CORBA::ULong i(0); i < 3; ++i) {
        m_ushortSeq.data[i] = static_cast<CORBA::UShort>(m_count + i);
    }
    m_ulong.data = static_cast<CORBA::ULong>(m_count);
    m_ulongSeq.data.length(3);
    for (CORBA::ULong i(0); i < 3; ++i) {
        m_ulongSeq.data[i] = static_cast<CORBA::ULong>(m_count + i);
    }
    m_float.data = static_cast<CORBA::Float>(m_count + 0.5);
    m_floatSeq.data.length(3);
    for (CORBA::ULong i(0); i < 3; ++i) {
        m_floatSeq.data[i] = static_cast<CORBA::Float>(m_count + i + 0.5);
    }
    m_double.data = static_cast<CORBA::Double>(m_count + 0.5);
    m_doubleSeq.data.length(3);
    for (CORBA::ULong i(0); i < 3; ++i) {
        m_doubleSeq.data[i] = static_cast<CORBA::Double>(m_count + i + 0.5);
    }
    m_char.data = static_cast<CORBA::Char>('a' + m_count % 26);
    m_charSeq.data.length(3);
    for (CORBA::ULong i(0); i < 3; ++i) {
        m_charSeq.data[i] = static_cast<CORBA::Char>('a' + (m_count + i) % 26);
    }
    m_wchar.data = static_cast<CORBA::WChar>(L'a' + m_count % 26);
    m_wcharSeq.data.length(3);
    for (CORBA::ULong i(0); i < 3; ++i) {
        m_wcharSeq.data[i] = static_cast<CORBA::WChar>(L'a' + (m_count + i) % 26);
    }
    m_boolean.data = static_cast<CORBA::Boolean>((m_count % 2) == 1);
    m_booleanSeq.data.length(3);
    for (CORBA::ULong i(0); i < 3; ++i) {
        m_booleanSeq.data[i] = static_cast<CORBA::Boolean>(((m_count + i) % 2) == 1);
    }
    m_octet.data = static_cast<CORBA::Octet>(m_count % 256);
    m_octetSeq.data.length(3);
    for (CORBA::ULong i(0); i < 3; ++i) {
        m_octetSeq.data[i] = static_cast<CORBA::Octet>((m_count + i) % 256);
    }
    m_string.data = CORBA::string_dup(coil::otos(m_count).c_str());
    m_stringSeq.data.length(3);
    for (CORBA::ULong i(0); i < 3; ++i) {
        m_stringSeq.data[i] = CORBA::string_dup(coil::otos(m_count + i).c_str());
    }
    m_wstring.data = CORBA::wstring_dup(L"w");
    m_wstringSeq.data.length(2);
    m_wstringSeq.data[0] = CORBA::wstring_dup(L"a");
    m_wstringSeq.data[1] = CORBA::wstring_dup(L"bc");
    setTimestamp(m_short);
    m_shortOut.write();
    setTimestamp(m_shortSeq);
    m_shortSeqOut.write();
    setTimestamp(m_long);
    m_longOut.write();
    setTimestamp(m_longSeq);
    m_longSeqOut.write();
    setTimestamp(m_ushort);
    m_ushortOut.write();
    setTimestamp(m_ushortSeq);
    m_ushortSeqOut.write();
    setTimestamp(m_ulong);
    m_ulongOut.write();
    setTimestamp(m_ulongSeq);
    m_ulongSeqOut.write();
    setTimestamp(m_float);
    m_floatOut.write();
    setTimestamp(m_floatSeq);
    m_floatSeqOut.write();
    setTimestamp(m_double);
    m_doubleOut.write();
    setTimestamp(m_doubleSeq);
    m_doubleSeqOut.write();
    setTimestamp(m_char);
    m_charOut.write();
    setTimestamp(m_charSeq);
    m_charSeqOut.write();
    setTimestamp(m_wchar);
    m_wcharOut.write();
    setTimestamp(m_wcharSeq);
    m_wcharSeqOut.write();
    setTimestamp(m_boolean);
    m_booleanOut.write();
    setTimestamp(m_booleanSeq);
    m_booleanSeqOut.write();
    setTimestamp(m_octet);
    m_octetOut.write();
    setTimestamp(m_octetSeq);
    m_octetSeqOut.write();
    setTimestamp(m_string);
    m_stringOut.write();
    setTimestamp(m_stringSeq);
    m_stringSeqOut.write();
    setTimestamp(m_wstring);
    m_wstringOut.write();
    setTimestamp(m_wstringSeq);
    m_wstringSeqOut.write();
    std::cout << "Sent " << m_count << std::endl;
    return RTC::RTC_OK;
}

extern "C" {
void SeqOutInit(RTC::Manager* manager)
{
    coil::Properties profile(seqout_spec);
    manager->registerFactory(profile, RTC::Create<SeqOut>, RTC::Delete<SeqOut>);
}
};
